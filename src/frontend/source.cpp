/*
 * Reads nested source files one character at a time, keeping one SourceReader per file-table slot.
 * OpenSource saves the includer's internal mode, records the file's debug entry with a link to its
 * parent, and reads the first character. ReadNextChar takes bytes from the block buffer and calls
 * RefillSource when the block is used up. When the file ends it calls EndSource, which closes the
 * file and returns to the includer's reader and mode. Before a block is overwritten or freed,
 * PinTokens copies the token texts that view it.
 */
#include "frontend/source.h"

#include "base/text.h"
#include "frontend/state.h"

namespace zk::frontend {

int OpenSource(FrontState& c, const Position* includedAt, const std::string& path) {
  SourceState& src = c.source;
  src.Current().savedInternalMode = c.internalMode;
  int slot = includedAt ? base::OpenFileAt(c, *includedAt, 'r', path) : base::OpenFile(c, 'r', path);
  if (slot < 0) return slot;

  SourceFileInfo info;
  info.fullName = base::CompleteName(*c.sources, false, ".s", path, path, &c.files.searches);
  std::vector<platform::FoundEntry> found = c.sources->FindEntries(info.fullName, &c.files.searches);
  if (!found.empty()) {
    info.date = found[0].dosDate;
    info.time = found[0].dosTime;
  }
  info.parentSource = src.currentSourceIndex;
  src.sourceInfo.push_back(info);
  // After the push the size is the new entry's 1-based debug number, as the parent links expect.
  src.currentSourceIndex = static_cast<int>(src.sourceInfo.size());
  c.log.sourceList.push_back(path);

  src.SetCurrent(slot);
  SourceReader& s = src.readers[slot];
  s = SourceReader{};
  s.buffer.assign(kSourceBlock + 1 + kBlockRoom, 0);
  // The reset reader has count 0, so the first ReadNextChar finds position past count and refills.
  s.position = kSourceBlock + 2;
  s.fileNumber = static_cast<int>(c.log.sourceList.size()) - 1;
  s.line = 1;
  s.column = 0;
  s.atLineStart = true;
  Token& t = c.lex.token;
  t.file = s.fileNumber;
  t.line = 1;
  t.column = 0;

  // Only the extension is compared, ignoring case: "lib/X.SI" is internal, and a path with no
  // extension compares an empty text and is not.
  c.internalMode = c.options.forceInternal ||
                   base::EqualsNoCase(
                       path.substr(base::HasExtension(path) ? path.rfind('.') : path.size()), ".si");
  ReadNextChar(c);
  return slot;
}

void EndSource(FrontState& c) {
  FileTable& f = c.files;
  SourceState& src = c.source;
  int slot = src.CurrentSlot();
  // Slot 0 never holds a source, so a slot below 1 means there is nothing to close.
  if (slot < 1 || !f.slots[slot].isOpen) {
    base::InternalError(c, msg::kIncludeError);
    return;
  }
  base::CloseFile(c, slot);
  // Nothing is left in the block: a further read takes the slow way, which
  // finds the file closed. A token that views the block keeps a copy.
  std::vector<uint8_t>& block = src.readers[slot].buffer;
  PinTokens(c, block.data(), block.size());
  src.readers[slot].buffer.clear();
  src.readers[slot].buffer.shrink_to_fit();
  src.readers[slot].count = 0;
  f.top = slot - 1;
  // The current slot changes only when the includer's slot is still open.
  if (f.top >= 1 && f.slots[f.top].isOpen) src.SetCurrent(f.top);
  int ending = src.currentSourceIndex;
  int parent = (ending >= 1 && ending <= static_cast<int>(src.sourceInfo.size()))
                   ? src.sourceInfo[ending - 1].parentSource
                   : 0;
  // A parent of 0 (the main source, or an index out of range) falls back to debug source 1.
  src.currentSourceIndex = parent == 0 ? 1 : parent;
  c.internalMode = src.Current().savedInternalMode;
}

int RefillSource(FrontState& c) {
  SourceReader& s = c.source.Current();
  if (s.lastChunk || !c.files.slots[c.source.CurrentSlot()].isOpen) return kNoChar;
  // The tokens that view the block keep a copy of their texts first.
  PinTokens(c, s.buffer.data(), s.buffer.size());
  int64_t n = base::ReadFile(c, kSourceBlock, s.buffer.data() + 1, c.source.CurrentSlot());
  if (n < 0) return kNoChar;
  // A short read marks the last block, so the next refill returns kNoChar without reading.
  if (n < kSourceBlock) s.lastChunk = true;
  s.count = static_cast<int>(n);
  s.buffer[static_cast<size_t>(n) + 1] = 0;
  if (n == 0) return kNoChar;
  s.buffer[0] = s.buffer[n];
  // Byte 1 is returned now, so the next read starts at 2; for a full block of 4095 bytes, bytes 2
  // to 4095 follow from the buffer.
  s.position = 2;
  return s.buffer[1];
}

void ReadNextChar(FrontState& c) {
  SourceState& src = c.source;
  int slotBefore = src.CurrentSlot();
  SourceReader& s = src.Current();
  int ch;
  if (s.position > s.count || !c.files.slots[slotBefore].isOpen)
    ch = RefillSource(c);
  else
    ch = s.buffer[static_cast<size_t>(s.position++)];
  if (ch < 0) {
    // The end is marked on the reader of the file that ended, before EndSource may switch to
    // another reader.
    s.currentChar = kEndOfFile;
    EndSource(c);
    // Back in an including file, its own reading state goes on unchanged.
    if (src.CurrentSlot() != slotBefore) return;
    ++src.Current().column;
    return;
  }
  s.currentChar = ch;
  ++s.column;
}

Position ReaderPosition(FrontState& c) {
  SourceReader& s = c.source.Current();
  return Position{s.fileNumber, s.line, s.column};
}

}  // namespace zk::frontend
