/*
 * Builds the macro-debugger block in memory and, for the debug-only output, hands it to Deliver.
 * DebugBlock fills a zeroed head with the signature, version and image kind. It then appends
 * length-prefixed text records: a summary, then the source files, procedures, variables and source
 * lines, in that order.
 */
#include "output/debug_info.h"

#include <algorithm>
#include <iterator>

#include "format/debug_block.h"
#include "output/macro_file.h"
#include "output/state.h"

namespace zk::output {

using namespace format;

namespace {

// The kind code of a procedure record.
constexpr int32_t kProcedureKind = SK_PROC;

void AppendRecord(std::vector<uint8_t>& out, const std::string& text) {
  // The length byte keeps only text.size() modulo 256; records that end in a name are cut first by
  // DebugRecordText.
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// The procedures whose bodies were compiled, by their number.
std::vector<const Symbol*> NumberedProcedures(const OutputState& c) {
  std::vector<const Symbol*> procs;
  for (const Symbol* s = c.sym.global.first; s; s = s->next) {
    if (s->kind != SK_PROC || s->debugScope < 1 || s->address == -1) continue;
    if (s->flags & SF_EXTERNAL) continue;
    procs.push_back(s);
  }
  // Stable, so procedures that share a scope keep the order of the global symbol list.
  std::stable_sort(procs.begin(), procs.end(),
                   [](const Symbol* a, const Symbol* b) { return a->debugScope < b->debugScope; });
  return procs;
}

}  // namespace

std::string DebugRecordText(const std::string& fields, const std::string& name) {
  std::string text = fields + name;
  // Erasing starts right after the fields, so the name loses its beginning: with 10 field
  // characters and a 300-character name, 310 minus kDebugRecordMax characters go from offset 10.
  if (text.size() > kDebugRecordMax) text.erase(fields.size(), text.size() - kDebugRecordMax);
  return text;
}

std::vector<uint8_t> DebugBlock(const OutputState& c) {
  std::vector<uint8_t> out(kDebugHeadSize, 0);
  std::copy(std::begin(kFileSignature), std::end(kFileSignature), out.begin());
  out[kVersionField] = static_cast<uint8_t>(kInternalVersion);
  out[kVersionField + 1] = static_cast<uint8_t>(kInternalVersion >> 8);
  out[kImageKindField] = IMAGE_DEBUG;

  const DebugRecords& d = c.debug;
  const std::vector<frontend::SourceFileInfo>& sources = c.source.sourceInfo;
  AppendRecord(out, Format(kDebugSummaryFields,
                           {d.procedureNumber - 1, d.localDeclarations, d.globalDeclarations,
                            static_cast<int32_t>(d.lines.size()),
                            static_cast<int32_t>(sources.size())}));
  for (size_t i = 0; i < sources.size(); ++i) {
    const frontend::SourceFileInfo& f = sources[i];
    std::string fields = Format(kDebugSourceFields, {static_cast<int32_t>(i + 1),
                                                static_cast<int32_t>(f.date),
                                                static_cast<int32_t>(f.time)});
    AppendRecord(out, DebugRecordText(fields, f.fullName));
  }
  // A procedure's variables were recorded together when its body ended:
  // one run of records, found from where the previous procedure's ended.
  size_t position = 0;
  for (const Symbol* s : NumberedProcedures(c)) {
    size_t first = position;
    while (first < d.variables.size() && d.variables[first].scope != s->debugScope) ++first;
    // When no variable of this scope lies at or after `position`, first falls back to position and
    // the count is 0. With variable scopes [1,1,3] and procedures of scopes 1, 2 and 3: scope 1
    // gets first 0, count 2; scope 2 gets first 2, count 0; scope 3 gets first 2, count 1.
    if (first == d.variables.size()) first = position;
    size_t end = first;
    while (end < d.variables.size() && d.variables[end].scope == s->debugScope) ++end;
    int32_t count = static_cast<int32_t>(end - first);
    std::string fields =
        Format(kDebugProcedureFields,
               {s->debugSource, s->debugScope, s->address, s->debugEnd, count,
                static_cast<int32_t>(first), s->type, kProcedureKind});
    AppendRecord(out, DebugRecordText(fields, s->name));
    position = end;
  }
  // Written in list order, so the index `first` given to a procedure is the position of its run
  // among these records.
  for (const VariableRecord& v : d.variables)
    AppendRecord(out, DebugRecordText(Format(kDebugVariableFields, {v.source, v.address, v.type, v.size}),
                                      v.name));
  for (const LineRecord& l : d.lines)
    AppendRecord(out, Format(kDebugLineFields, {l.source, l.codeOffset, l.line}));
  return out;
}

void WriteDebugOnlyFile(OutputState& c) {
  // After any error no file is made and the output name stays as it was.
  if (c.diag.errorCount != 0) return;
  // The file is named as a compiled macro file, and from now on the
  // output is that file.
  c.names.outputName = base::CompleteName(*c.sources, true, ".mac", c.names.sourceName, "",
                                          &c.files.searches);
  Deliver(c, OutputKind::DebugOnly, c.names.outputName, DebugBlock(c));
}

}  // namespace zk::output
