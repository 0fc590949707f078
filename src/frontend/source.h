// Reading source files: the stack of open sources in the file table, each
// read through a block buffer one character at a time, with the position
// of the character for tokens and messages, and the list of every source
// of the run for the debugger information.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/messages.h"

namespace zk::frontend {

struct FrontState;

constexpr int kSourceBlock = 4095;  // bytes read per refill
// Bytes of a block's buffer after its last byte: a zero byte, which ends the
// lexer's scans, and room for reading a word eight bytes at a time.
constexpr int kBlockRoom = 16;
constexpr int kNoChar = -1;         // refill found nothing more
constexpr int kEndOfFile = 256;     // the reader's end-of-file character

// The reading state of the source file open in one slot of the file table.
struct SourceReader {
  // Index 0 keeps the last byte of the previous block; the block's bytes
  // (buffer[1..count]) are followed by kBlockRoom bytes, the first of them 0.
  std::vector<uint8_t> buffer;
  int position = 0;
  int count = 0;
  bool lastChunk = false;
  int currentChar = 0;
  int fileNumber = 0;  // index in the file table's source list
  int line = 0;
  int column = 0;
  bool atLineStart = false;
  bool savedInternalMode = false;  // the includer's mode, back when this file ends
};

struct SourceFileInfo {
  std::string fullName;  // at most 254 characters
  uint16_t date = 0;     // DOS date of the last write, local time
  uint16_t time = 0;     // DOS time
  int32_t parentSource = 0;
};

struct SourceState {
  SourceReader readers[kFileSlots];  // by slot of the file table
  std::vector<SourceFileInfo> sourceInfo;  // 1-based debug source numbers
  int currentSourceIndex = 0;              // debug source number of the current file

  // The source being read: the slot of the innermost open source file.
  int CurrentSlot() const { return currentSlot; }
  SourceReader& Current() { return *current; }
  void SetCurrent(int slot) {
    currentSlot = slot;
    current = &readers[slot];
  }

 private:
  int currentSlot = 0;
  SourceReader* current = &readers[0];
};

// Opens a source (the main one, an #include, or an @list file) on top of
// the stack and reads its first character. A failure is reported at
// `includedAt` (an #include's), or without a place when it is null.
int OpenSource(FrontState& c, const Position* includedAt, const std::string& path);
// Closes the innermost source; reading goes on in its includer.
void EndSource(FrontState& c);
// The next block of the current source; its first byte, or kNoChar.
int RefillSource(FrontState& c);
// Advances the reader of the current source by one character.
void ReadNextChar(FrontState& c);
// Reader position of the current source (file, line, column).
Position ReaderPosition(FrontState& c);

}  // namespace zk::frontend
