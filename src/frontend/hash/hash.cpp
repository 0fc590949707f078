/*
 * Implements a chained hash table whose bucket count is a power of two, so a key's bucket is its
 * hash masked by bucketCount - 1. Text keys hash by their characters and integer keys by their
 * decimal text. Each entry caches its hash for matching and rehashing. HashPut runs the resize
 * check before inserting and HashRemove after deleting. The table frees its entries in its
 * destructor, while borrowed text must outlive the entry holding it.
 */
#include "frontend/hash/hash.h"

#include <string>

#include "base/text.h"

namespace zk::hash {

namespace {

constexpr uint32_t kMinBuckets = 32;

bool IsText(int type) { return type == kBorrowedText || type == kOwnedText; }

uint32_t HashKey(const Datum& key, bool noCase) {
  if (IsText(key.type)) return HashText(key.Text(), noCase);
  return HashText(std::to_string(key.number).c_str(), noCase);
}

bool KeysMatch(const Entry& e, const Datum& key, uint32_t hash, bool noCase) {
  // The type check keeps integer key 5 apart from text key "5", though both hash alike.
  if (e.key.type != key.type) return false;
  if (IsText(key.type)) {
    if (e.hash != hash) return false;
    return noCase ? base::EqualsNoCase(e.key.Text(), key.Text())
                  : std::string(e.key.Text()) == key.Text();
  }
  return e.key.number == key.number;
}

Datum MakeDatum(int32_t number, const char* text, int type) {
  Datum d;
  d.type = type;
  if (type == kInteger)
    d.number = number;
  else if (type == kOwnedText)
    d.owned = text ? text : "";
  else
    d.borrowed = text;
  return d;
}

Entry** FindSlot(Table& t, const Datum& key, uint32_t hash) {
  // Yields the link pointing at the match, or the null link at the chain's end.
  Entry** link = &t.buckets[hash & (t.bucketCount - 1)];
  while (*link && !KeysMatch(**link, key, hash, t.flags & kNoCase)) link = &(*link)->next;
  return link;
}

void Rehash(Table& t, uint32_t newCount) {
  std::vector<Entry*> old = std::move(t.buckets);
  t.buckets.assign(newCount, nullptr);
  t.bucketCount = newCount;
  t.entryCount = 0;
  t.usedBuckets = 0;
  // Entries are relinked using their cached hash; each chain comes out reversed, and the counters
  // are rebuilt.
  for (Entry* head : old) {
    Entry* e = head;
    while (e) {
      Entry* next = e->next;
      Entry*& bucket = t.buckets[e->hash & (newCount - 1)];
      if (!bucket) ++t.usedBuckets;
      e->next = bucket;
      bucket = e;
      ++t.entryCount;
      e = next;
    }
  }
}

void ResizeCheck(Table& t, bool grow) {
  if (t.entryCount == 0 || t.usedBuckets == 0) return;
  ++t.operations;
  // The load is checked only once more than the limit of max(bucketCount/16, 16) operations have
  // been counted; at 32 buckets that is the 17th. Growth doubles at 110% load (35 entries in 32
  // buckets); shrinking halves at 90% or less, never below 32 buckets.
  uint32_t limit = t.bucketCount / 16 > 16 ? t.bucketCount / 16 : 16;
  if (t.operations <= limit) return;
  t.operations = 0;
  uint32_t newCount = t.bucketCount;
  if (grow) {
    if (t.entryCount >= t.bucketCount + t.bucketCount / 10) newCount = t.bucketCount * 2;
  } else {
    if (t.entryCount <= t.bucketCount - t.bucketCount / 10) newCount = t.bucketCount / 2;
  }
  if (newCount < kMinBuckets || newCount == t.bucketCount) return;
  Rehash(t, newCount);
}

}  // namespace

Table::~Table() {
  for (Entry* head : buckets) {
    while (head) {
      Entry* next = head->next;
      delete head;
      head = next;
    }
  }
}

uint32_t HashText(const char* text, bool noCase) {
  uint32_t h = 5381;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    uint32_t ch = noCase ? static_cast<uint32_t>(base::ToUpper(*p)) : *p;
    // This wraps at 32 bits; "A" gives 5381*33+65 = 177638, and "a" the same in a no-case table.
    h = h * 33 + ch;
  }
  return h;
}

std::unique_ptr<Table> HashCreate(uint32_t flags) {
  auto t = std::make_unique<Table>();
  t->flags = flags;
  t->bucketCount = kMinBuckets;
  t->buckets.assign(kMinBuckets, nullptr);
  return t;
}

bool HashPut(int32_t value, const char* valueText, int valueType, int32_t key,
             const char* keyText, int keyType, Table& table) {
  ResizeCheck(table, true);
  Datum k = MakeDatum(key, keyText, keyType);
  uint32_t hash = HashKey(k, table.flags & kNoCase);
  Entry** link = FindSlot(table, k, hash);
  Entry* e = *link;
  // A new entry goes to the head of its chain. An existing one keeps its place, but its key and
  // value are both replaced.
  if (!e) {
    e = new Entry;
    e->hash = hash;
    Entry*& bucket = table.buckets[hash & (table.bucketCount - 1)];
    if (!bucket) ++table.usedBuckets;
    e->next = bucket;
    bucket = e;
    ++table.entryCount;
  }
  e->key = std::move(k);
  e->value = MakeDatum(value, valueText, valueType);
  return true;
}

int32_t HashFindNumber(const char* key, const Table& table, int keyType) {
  Datum k = MakeDatum(0, key, keyType);
  uint32_t hash = HashKey(k, table.flags & kNoCase);
  for (Entry* e = table.buckets[hash & (table.bucketCount - 1)]; e; e = e->next) {
    if (KeysMatch(*e, k, hash, table.flags & kNoCase)) {
      if (e->value.type == kInteger) return e->value.number;
      return base::StrToInt(10, e->value.Text() ? e->value.Text() : "");
    }
  }
  // An absent key and a stored 0 both give 0.
  return 0;
}

int HashRemove(int32_t key, const char* keyText, int keyType, Table& table) {
  Datum k = MakeDatum(key, keyText, keyType);
  uint32_t hash = HashKey(k, table.flags & kNoCase);
  Entry** link = FindSlot(table, k, hash);
  Entry* e = *link;
  if (!e) return 0;
  Entry* head = table.buckets[hash & (table.bucketCount - 1)];
  // Decided before unlinking: the bucket empties only if this entry was its sole one.
  bool alone = head == e && e->next == nullptr;
  *link = e->next;
  if (alone) --table.usedBuckets;
  delete e;
  --table.entryCount;
  ResizeCheck(table, false);
  return 1;
}

}  // namespace zk::hash
