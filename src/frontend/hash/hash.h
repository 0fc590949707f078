// A general chained hash table with typed keys and values. The compiler
// keeps one instance: the reserved words added while a source is read (the
// word `defined` inside an #if condition); the fixed ones are in a table
// built with the compiler (frontend/reserved.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zk::hash {

// Datum types.
constexpr int kBorrowedText = 1;  // text owned by the caller
constexpr int kInteger = 2;
constexpr int kOwnedText = 4;     // text copied into the entry

constexpr uint32_t kNoCase = 1;   // table flag: keys compared without case

struct Datum {
  int type = 0;
  int32_t number = 0;
  const char* borrowed = nullptr;
  std::string owned;

  const char* Text() const { return type == kOwnedText ? owned.c_str() : borrowed; }
};

struct Entry {
  Entry* next = nullptr;
  uint32_t hash = 0;
  Datum key;
  Datum value;
};

struct Table {
  uint32_t flags = 0;
  uint32_t bucketCount = 0;  // a power of two
  uint32_t entryCount = 0;
  uint32_t usedBuckets = 0;  // buckets holding at least one entry
  uint32_t operations = 0;   // counter of the resize check
  std::vector<Entry*> buckets;

  ~Table();
};

std::unique_ptr<Table> HashCreate(uint32_t flags);
// `value`/`key` are a number for kInteger, else a text.
bool HashPut(int32_t value, const char* valueText, int valueType, int32_t key,
             const char* keyText, int keyType, Table& table);
// The integer value stored for a text key (a text value is read as a
// decimal number), or 0 when the key is absent.
int32_t HashFindNumber(const char* key, const Table& table, int keyType = kOwnedText);
// 1 if an entry was removed, else 0.
int HashRemove(int32_t key, const char* keyText, int keyType, Table& table);
// The hash of a text, mapped to upper case in a case-insensitive table.
uint32_t HashText(const char* text, bool noCase);

}  // namespace zk::hash
