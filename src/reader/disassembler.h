// A readable listing of a compiled macro file: its header, description,
// key tables, publics and bytecode; and of the interfaces, settings files
// and editor executables that installing an interface writes. Damaged or truncated files are listed
// as far as they go, with a line saying what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::reader {

// The listing of a whole file; `ok` is false when the file is damaged. The
// key tables show each key by name with its action. In the code block only
// the procedures are decoded as instructions: those starting at the
// header's entry points, at public procedures, at the routines the key
// tables and the records name, and at the targets of their calls: the
// instructions reached from there by going on and following jumps. Bytes
// that the code steps over (inline data behind a SKIP, anything a jump
// passes) are not decoded. The records the code leads to (menus it calls or
// passes, help and data definitions and command maps it passes to
// built-in commands, and the main menu) are decoded; all other bytes are
// data (global variables, constants, code nothing reaches) and are shown
// in hex and as text. Every procedure the file names starts with a label
// line ("Name:"), and a CALL of it shows its name (a MENU the menu's).
// Debugger information behind the code is decoded: its procedures start
// and name code, and each instruction where a source line begins shows
// that line. A file of debugger information alone is listed as that.
std::string ListMacroFile(const std::vector<uint8_t>& file, bool& ok);

// The listing of any file the compiler writes: a compiled macro file as
// above; an interface (korui.dat, or a compiled interface) with its
// interface header, settings image where it has one, key tables, publics
// and code; a settings file (korcfg.dat) with its header and every setting
// by name; an editor's executable with its configuration area and the
// interface appended to it. With `onlyChanged` the settings listed are
// only those that differ from the editor's defaults.
std::string ListFile(const std::vector<uint8_t>& file, bool onlyChanged, bool& ok);

// One procedure's instructions by mnemonic, without offsets or bytes, every
// instruction of its span decoded (the dead code behind a RET included,
// which the listings show as data): jump targets are labels (L1, L2, ... in
// code order), called procedures and menus are named. `name` is the name of
// a procedure the file names (an entry point, a public procedure, one the
// debugger information names), found whatever its letter case, or "#n" for
// the n-th procedure of the code block; `ok` is false when there is none.
std::string ListProcedureOps(const std::vector<uint8_t>& file, const std::string& name, bool& ok);

// One procedure's listing as the whole file's listing shows it (offsets,
// bytes, labels, records and data inside it, source lines), chosen as for
// ListProcedureOps.
std::string ListProcedure(const std::vector<uint8_t>& file, const std::string& name, bool& ok);

// The procedures of the code block with their offsets and sizes in bytes,
// under a line of the bytes of the code block in procedures, records and
// data.
std::string ListSizes(const std::vector<uint8_t>& file, bool& ok);

// The raw bytes of a file: 16 a line, after their file offset, in hex and
// as text.
std::string ListHex(const std::vector<uint8_t>& file);

// One record of the code block: a menu by the name its record carries
// (whatever its letter case), or "kind@offset" (kind menu, help, data or
// cmdmap, the offset in hex) for any record; `ok` is false when there is
// none, and the listing is one line beginning "error:".
std::string ListRecord(const std::vector<uint8_t>& file, const std::string& what, bool& ok);

// The listing of bytecode decoded from its first byte on; `base` is the
// code offset of its first byte.
std::string ListCode(const uint8_t* code, size_t size, int32_t base = 0);

}  // namespace zk::reader
