/*
 * Handles the JSON-RPC side of the language server. Receive parses each message body, sorts it
 * into request, notification or answer, and sends it through Request or Notification to a handler.
 * That handler reads its params with the Member, StringAt and IntAt helpers, asks Workspace or
 * Features, and converts their byte strings into UTF-8 JSON. Handlers refuse a request by throwing
 * Failure, which Receive turns into an error reply; any other exception becomes an internal error.
 * After each message and on Idle, Flush sends out what the workspace has gathered. Settings come
 * from the editor and from one project file per folder, and are read again when folders,
 * configuration or such a file change.
 */
#include "lsp/server.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/messages.h"
#include "lsp/encoding.h"
#include "lsp/features.h"

namespace zk::lsp {

namespace {

using json = nlohmann::json;

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
// The answer to any request but initialize before initialize has come.
constexpr int kServerNotInitialized = -32002;
// Carries the refusal text from Features when a rename or a prepare-rename cannot be done.
constexpr int kRequestFailed = -32803;

// Protocol enumerations.
namespace symbol_kind {
// Symbol kind numbers from the protocol; only the ones SymbolKindOf returns are listed.
constexpr int kModule = 2, kNamespace = 3, kPackage = 4, kEnum = 10, kFunction = 12,
              kVariable = 13, kConstant = 14, kString = 15, kArray = 18, kObject = 19, kKey = 20,
              kStruct = 23;
}
namespace completion_kind {
constexpr int kFunction = 3, kField = 5, kVariable = 6, kModule = 9, kProperty = 10,
              kKeyword = 14, kEnumMember = 20, kConstant = 21;
}

// The project file a folder may hold.
constexpr const char* kProjectFile = "zkls.json";

// Thrown by handlers to end a request with this error code and message. Receive catches it before
// std::exception; DidSave and DidClose catch the one PathParam throws.
struct Failure {
  int code;
  std::string message;
};

// Null for a non-object or a missing key, so a chain of lookups can stop at the first gap without
// testing types.
const json* Member(const json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

std::optional<std::string> StringAt(const json& j, const char* key) {
  const json* m = Member(j, key);
  if (!m || !m->is_string()) return std::nullopt;
  return m->get<std::string>();
}

// Integers only; a negative or a value past int's range counts as missing, e.g. -1 gives nullopt,
// so the caller's value_or default applies instead.
std::optional<int> IntAt(const json& j, const char* key) {
  const json* m = Member(j, key);
  if (!m || !m->is_number_integer()) return std::nullopt;
  int64_t v = m->get<int64_t>();
  if (v < 0 || v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(v);
}

// Both fields must be present and valid. A line of 2147483647 is held to kFar (1073741823), while
// 3000000000 already fails in IntAt.
std::optional<Pos> PosAt(const json& j, const char* key) {
  const json* m = Member(j, key);
  if (!m) return std::nullopt;
  std::optional<int> line = IntAt(*m, "line");
  std::optional<int> character = IntAt(*m, "character");
  if (!line || !character) return std::nullopt;
  // Past every text a larger number says no more; held to this, a line or
  // column one or a name's length further still fits an int.
  constexpr int kFar = std::numeric_limits<int>::max() / 2;
  return Pos{std::min(*line, kFar), std::min(*character, kFar)};
}

// If either end is missing the whole range is missing; start is not required to come before end
// here.
std::optional<Range> RangeAt(const json& j, const char* key) {
  const json* m = Member(j, key);
  if (!m) return std::nullopt;
  std::optional<Pos> a = PosAt(*m, "start");
  std::optional<Pos> b = PosAt(*m, "end");
  if (!a || !b) return std::nullopt;
  return Range{*a, *b};
}

json ToJson(Pos p) { return {{"line", p.line}, {"character", p.column}}; }
json ToJson(const Range& r) { return {{"start", ToJson(r.start)}, {"end", ToJson(r.end)}}; }

// Keeps every line with its newline except those that begin with three backticks, so "```x\nproc
// a\n```\n" becomes "proc a\n"; the rest of the markdown stays as written.
std::string PlainText(const std::string& markdown) {
  std::string out;
  size_t i = 0;
  while (i < markdown.size()) {
    size_t nl = markdown.find('\n', i);
    std::string line = markdown.substr(i, nl == std::string::npos ? std::string::npos : nl - i + 1);
    i = nl == std::string::npos ? markdown.size() : nl + 1;
    // rfind at position 0 tests only whether the line starts with the fence.
    if (line.rfind("```", 0) == 0) continue;
    out += line;
  }
  return out;
}

// The return after the switch covers a value outside the enum.
int SymbolKindOf(ItemKind k) {
  switch (k) {
    case ItemKind::Procedure: return symbol_kind::kFunction;
    case ItemKind::Menu:
    case ItemKind::MenuBar: return symbol_kind::kEnum;
    case ItemKind::KeyDef: return symbol_kind::kNamespace;
    case ItemKind::CmdMap: return symbol_kind::kObject;
    case ItemKind::HelpDef: return symbol_kind::kString;
    case ItemKind::DataDef: return symbol_kind::kArray;
    case ItemKind::Config: return symbol_kind::kPackage;
    case ItemKind::Dll:
    case ItemKind::Binary: return symbol_kind::kModule;
    case ItemKind::KeyAssignment: return symbol_kind::kKey;
    case ItemKind::Variable: return symbol_kind::kVariable;
    case ItemKind::Constant: return symbol_kind::kConstant;
    case ItemKind::Register: return symbol_kind::kStruct;
  }
  return symbol_kind::kVariable;
}

int SymbolKindOf(frontend::NameKind k) {
  switch (k) {
    case frontend::NameKind::Procedure: return symbol_kind::kFunction;
    case frontend::NameKind::Variable:
    case frontend::NameKind::Parameter: return symbol_kind::kVariable;
    case frontend::NameKind::Constant: return symbol_kind::kConstant;
    case frontend::NameKind::Label: return symbol_kind::kKey;
    case frontend::NameKind::Menu: return symbol_kind::kEnum;
    case frontend::NameKind::KeyDef: return symbol_kind::kNamespace;
    case frontend::NameKind::CmdMap: return symbol_kind::kObject;
    case frontend::NameKind::HelpDef: return symbol_kind::kString;
    case frontend::NameKind::DataDef: return symbol_kind::kArray;
  }
  return symbol_kind::kVariable;
}

// Keyword and Directive share one kind, as do Builtin and Procedure.
int CompletionKindOf(CompletionKind k) {
  switch (k) {
    case CompletionKind::Keyword:
    case CompletionKind::Directive: return completion_kind::kKeyword;
    case CompletionKind::Builtin:
    case CompletionKind::Procedure: return completion_kind::kFunction;
    case CompletionKind::Variable: return completion_kind::kVariable;
    case CompletionKind::Constant: return completion_kind::kConstant;
    case CompletionKind::Setting: return completion_kind::kProperty;
    case CompletionKind::Key: return completion_kind::kEnumMember;
    case CompletionKind::Definition: return completion_kind::kModule;
    case CompletionKind::Member: return completion_kind::kField;
  }
  return completion_kind::kKeyword;
}

// Reads through the file system's provider in 4096-byte pieces. It fails when there is no
// provider, the open fails, or the text grows past 1 MiB; `bytes` may then hold a partial read,
// and callers treat the file as missing.
bool ReadAll(const FileSystem& files, const std::string& path, std::string& bytes) {
  const SourceProvider* p = files.Provider();
  if (!p) return false;
  std::unique_ptr<SourceFile> f = p->Open(path, nullptr);
  if (!f) return false;
  char buffer[4096];
  bytes.clear();
  for (int64_t n; (n = f->Read(buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > 1024 * 1024) return false;
  }
  return true;
}

}  // namespace

// Members are built in declaration order, so workspace must stay declared after files and before
// features, which is built from it.
struct Server::State {
  State(const FileSystem& f, Sink s) : files(f), send(std::move(s)), workspace(f), features(workspace) {}

  const FileSystem& files;
  Sink send;
  Workspace workspace;
  Features features;
  bool initialized = false;
  bool shutdown = false;
  bool exited = false;
  // Replaced in Initialize from the client's capabilities, when the client sends any.
  bool hierarchicalSymbols = true;
  bool watchFiles = false;  // the client registers file watchers when asked
  // Turned off only when the client lists hover formats and markdown is not among them.
  bool markdown = true;
  // The last settings object from initializationOptions or didChangeConfiguration; it is applied
  // again whenever the folders change.
  json editorSettings = json::object();
  // Stored normalized, in the order the client gave them; the first one is the base for relative
  // paths in the editor settings.
  std::vector<std::string> folders;
  // Keeps the exact URI the client used for each open document, so replies echo it rather than one
  // rebuilt from the path.
  std::map<std::string, std::string> uris;  // of the open documents, by path key

  // ---- output ----

  void Send(const json& message) {
    // Compact output; the replace handler swaps invalid UTF-8 in strings instead of throwing in
    // the middle of a reply.
    send(message.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  void Answer(const json& id, json result) {
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
  }
  void Fail(const json& id, int code, const std::string& message) {
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
  }
  void Notify(const char* method, json params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  // The type is the protocol's message type; callers here pass 1 for errors and 2 for warnings.
  void Log(int type, const std::string& text) {
    Notify("window/logMessage", {{"type", type}, {"message", "zkls: " + text}});
  }

  std::string UriOf(const std::string& path) const {
    auto it = uris.find(PathKey(path));
    return it != uris.end() ? it->second : UriFromPath(path);
  }

  void Flush() {
    // Workspace problems go to the log as warnings; diagnostics go out per file as
    // publishDiagnostics.
    for (const std::string& p : workspace.TakeProblems()) Log(2, p);
    for (const FileDiagnostics& f : workspace.TakeDiagnostics()) {
      json items = json::array();
      for (const Diagnostic& d : f.items) {
        json item = {{"range", ToJson(d.range)},
                     {"severity", static_cast<int>(d.severity)},
                     {"code", d.code},
                     {"source", "zk32"},
                     {"message", Utf8FromBytes(d.message)}};
        // Tag 1 is the protocol's unnecessary-code tag, which clients draw faded.
        if (d.unnecessary) item["tags"] = json::array({1});
        if (!d.related.empty()) {
          json related = json::array();
          for (const Related& r : d.related)
            related.push_back({{"location", {{"uri", UriOf(r.path)}, {"range", ToJson(r.range)}}},
                               {"message", Utf8FromBytes(r.message)}});
          item["relatedInformation"] = std::move(related);
        }
        items.push_back(std::move(item));
      }
      json params = {{"uri", UriOf(f.path)}, {"diagnostics", std::move(items)}};
      // The version is sent only when the diagnostics are tied to one document version.
      if (f.version) params["version"] = *f.version;
      Notify("textDocument/publishDiagnostics", std::move(params));
    }
  }

  // ---- settings ----

  // A list of strings, or nothing (with a word to the log) when the value is
  // something else.
  std::vector<std::string> Strings(const json& j, const char* key, const std::string& where) {
    // A missing key gives an empty list without a log line. A non-array is logged and gives
    // nothing, and non-string entries are dropped one by one: ["A", 3, "B"] gives {"A", "B"} and
    // one warning.
    std::vector<std::string> out;
    const json* m = Member(j, key);
    if (!m) return out;
    if (!m->is_array()) {
      Log(2, where + ": \"" + key + "\" is not a list of strings");
      return out;
    }
    for (const json& e : *m) {
      if (e.is_string())
        out.push_back(e.get<std::string>());
      else
        Log(2, where + ": \"" + key + "\" holds something that is not a string");
    }
    return out;
  }

  // Each value that fails its check is logged and leaves the Settings default in place. Main
  // sources drop empty entries, turn file: URIs into paths and resolve relative paths against
  // `base`.
  Settings SettingsFrom(const json& j, const std::string& base, const std::string& where) {
    Settings s;
    for (const std::string& m : Strings(j, "mainSources", where)) {
      if (m.empty()) continue;
      std::string path = m.rfind("file:", 0) == 0 ? PathFromUri(m) : m;
      s.mainSources.push_back(AbsolutePathFrom(base, path));
    }
    s.defines = Strings(j, "defines", where);
    if (const json* i = Member(j, "internal")) {
      if (i->is_boolean())
        s.internal = i->get<bool>();
      else
        Log(2, where + ": \"internal\" is not true or false");
    }
    if (const json* i = Member(j, "indent")) {
      // The range is tested on the 64-bit value before get<int>, so a huge number is refused
      // rather than narrowed.
      if (i->is_number_integer() && i->get<int64_t>() >= layout::kIndentMin &&
          i->get<int64_t>() <= layout::kIndentMax)
        s.indent = i->get<int>();
      else
        Log(2, where + ": \"indent\" is not a number from 1 to 8");
    }
    return s;
  }

  void ApplyEditorSettings() {
    // With no folders, relative paths resolve against the root.
    std::string base = folders.empty() ? "/" : folders.front();
    workspace.SetSettings(SettingsFrom(editorSettings, base, "settings"));
  }

  // For each folder, an unreadable project file clears that folder's settings. A file that is not
  // a JSON object is reported to the user and also clears them. Parsing runs without exceptions,
  // so bad JSON shows up as a discarded value.
  void ReadProjectFiles() {
    for (const std::string& folder : folders) {
      std::string path = AbsolutePathFrom(folder, kProjectFile);
      std::string bytes;
      if (!ReadAll(files, path, bytes)) {
        workspace.SetFolderSettings(folder, std::nullopt);
        continue;
      }
      json j = json::parse(bytes, nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        Notify("window/showMessage",
               {{"type", 2}, {"message", "zkls: " + path + " is not a JSON object; it is ignored"}});
        workspace.SetFolderSettings(folder, std::nullopt);
        continue;
      }
      workspace.SetFolderSettings(folder, SettingsFrom(j, folder, path));
    }
  }

  // The workspace learns the folders before any settings arrive, then the editor settings are
  // applied and the project files read.
  void SetFolders(std::vector<std::string> f) {
    folders.clear();
    for (const std::string& path : f) folders.push_back(NormalPath(path));
    workspace.SetFolders(folders);
    ApplyEditorSettings();
    ReadProjectFiles();
  }

  // ---- requests ----

  std::string PathParam(const json& params) {
    const json* doc = Member(params, "textDocument");
    std::optional<std::string> uri = doc ? StringAt(*doc, "uri") : std::nullopt;
    if (!uri) throw Failure{kInvalidParams, "textDocument.uri is missing"};
    std::string path = PathFromUri(*uri);
    if (path.empty()) throw Failure{kInvalidParams, "not a file URI: " + *uri};
    return path;
  }

  Pos PosParam(const json& params) {
    std::optional<Pos> p = PosAt(params, "position");
    if (!p) throw Failure{kInvalidParams, "position is missing or not two numbers"};
    return *p;
  }

  // Folders come from workspaceFolders, else rootUri, else rootPath resolved against the root.
  // rootPath is read only when rootUri is absent, not when it fails to convert. A second
  // initialize fails but the first one's state stays.
  json Initialize(const json& params) {
    if (initialized) throw Failure{kInvalidRequest, "initialize came twice"};
    initialized = true;
    std::vector<std::string> f;
    if (const json* wf = Member(params, "workspaceFolders"); wf && wf->is_array()) {
      for (const json& folder : *wf)
        if (std::optional<std::string> uri = StringAt(folder, "uri"))
          if (std::string path = PathFromUri(*uri); !path.empty()) f.push_back(path);
    }
    if (f.empty()) {
      if (std::optional<std::string> uri = StringAt(params, "rootUri")) {
        if (std::string path = PathFromUri(*uri); !path.empty()) f.push_back(path);
      } else if (std::optional<std::string> root = StringAt(params, "rootPath")) {
        if (!root->empty()) f.push_back(AbsolutePathFrom("/", *root));
      }
    }
    if (const json* caps = Member(params, "capabilities")) {
      const json* td = Member(*caps, "textDocument");
      const json* ds = td ? Member(*td, "documentSymbol") : nullptr;
      const json* h = ds ? Member(*ds, "hierarchicalDocumentSymbolSupport") : nullptr;
      // A client that sends capabilities without this flag gets flat symbol lists.
      hierarchicalSymbols = h && h->is_boolean() && h->get<bool>();
      const json* ws = Member(*caps, "workspace");
      const json* watched = ws ? Member(*ws, "didChangeWatchedFiles") : nullptr;
      const json* dynamic = watched ? Member(*watched, "dynamicRegistration") : nullptr;
      watchFiles = dynamic && dynamic->is_boolean() && dynamic->get<bool>();
      const json* hover = td ? Member(*td, "hover") : nullptr;
      const json* formats = hover ? Member(*hover, "contentFormat") : nullptr;
      if (formats && formats->is_array()) {
        markdown = false;
        for (const json& k : *formats) markdown |= k.is_string() && k.get<std::string>() == "markdown";
      }
    }
    // Taken before SetFolders, so its first ApplyEditorSettings already uses these options.
    if (const json* options = Member(params, "initializationOptions"); options && options->is_object())
      editorSettings = *options;
    SetFolders(std::move(f));
    std::string banner = base::BannerText();
    while (!banner.empty() && banner.back() == '\n') banner.pop_back();
    // Positions are in UTF-16 units, changes come incrementally (sync kind 2), and saves carry no
    // text.
    json capabilities = {
        {"positionEncoding", "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"completionProvider", {{"triggerCharacters", {"<", "#", "."}}, {"resolveProvider", true}}},
        {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}, {"retriggerCharacters", {","}}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentHighlightProvider", true},
        {"documentSymbolProvider", true},
        {"workspaceSymbolProvider", true},
        {"foldingRangeProvider", true},
        {"renameProvider", {{"prepareProvider", true}}},
        {"documentFormattingProvider", true},
        {"documentRangeFormattingProvider", true},
        {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}},
    };
    return {{"capabilities", capabilities}, {"serverInfo", {{"name", "zkls"}, {"version", banner}}}};
  }

  // Clients without markdown get the text with its code fences removed by PlainText.
  json Markup(const std::string& markdown8) {
    std::string text = Utf8FromBytes(markdown8);
    if (markdown) return {{"kind", "markdown"}, {"value", text}};
    return {{"kind", "plaintext"}, {"value", PlainText(text)}};
  }

  // A null result tells the client there is nothing to show.
  json Hover(const json& params) {
    std::optional<HoverInfo> h = features.Hover(PathParam(params), PosParam(params));
    if (!h) return nullptr;
    return {{"contents", Markup(h->markdown)}, {"range", ToJson(h->range)}};
  }

  json Complete(const json& params) {
    json items = json::array();
    for (const Completion& c : features.Complete(PathParam(params), PosParam(params))) {
      json item = {{"label", Utf8FromBytes(c.label)}, {"kind", CompletionKindOf(c.kind)}};
      if (!c.detail.empty()) item["detail"] = Utf8FromBytes(c.detail);
      if (!c.insertText.empty()) item["insertText"] = Utf8FromBytes(c.insertText);
      if (!c.sortText.empty()) item["sortText"] = Utf8FromBytes(c.sortText);
      // Resolve later passes this string back to Features.Documentation.
      if (!c.data.empty()) item["data"] = Utf8FromBytes(c.data);
      items.push_back(std::move(item));
    }
    // The list is marked complete, so the client filters it itself as typing goes on.
    return {{"isIncomplete", false}, {"items", std::move(items)}};
  }

  // Echoes the item unchanged, adding documentation when its data yields any; non-object params
  // become an empty object.
  json Resolve(const json& params) {
    json item = params.is_object() ? params : json::object();
    if (std::optional<std::string> data = StringAt(params, "data")) {
      std::string doc = features.Documentation(BytesFromUtf8(*data));
      if (!doc.empty()) item["documentation"] = Markup(doc);
    }
    return item;
  }

  json Signature(const json& params) {
    std::optional<SignatureInfo> s = features.Signature(PathParam(params), PosParam(params));
    if (!s) return nullptr;
    json parameters = json::array();
    for (const auto& [a, b] : s->parameters) parameters.push_back({{"label", {a, b}}});
    json sig = {{"label", Utf8FromBytes(s->label)},
                {"documentation", Markup(s->documentation)},
                {"parameters", std::move(parameters)}};
    // Features gives a single signature, so it is always the active one.
    return {{"signatures", json::array({std::move(sig)})},
            {"activeSignature", 0},
            {"activeParameter", s->activeParameter}};
  }

  json Locations(const std::vector<Location>& found) {
    json out = json::array();
    for (const Location& l : found) out.push_back({{"uri", UriOf(l.path)}, {"range", ToJson(l.range)}});
    return out;
  }

  // Null rather than an empty array when nothing is found.
  json Definition(const json& params) {
    json out = Locations(features.Definition(PathParam(params), PosParam(params)));
    return out.empty() ? json(nullptr) : out;
  }

  // includeDeclaration counts only when it is a boolean and defaults to false.
  json References(const json& params) {
    bool declarations = false;
    if (const json* c = Member(params, "context"))
      if (const json* d = Member(*c, "includeDeclaration"); d && d->is_boolean()) declarations = d->get<bool>();
    return Locations(features.References(PathParam(params), PosParam(params), declarations));
  }

  json Highlights(const json& params) {
    json out = json::array();
    for (const Highlight& h : features.Highlights(PathParam(params), PosParam(params)))
      out.push_back({{"range", ToJson(h.range)}, {"kind", h.declaration ? 3 : 1}});
    return out;
  }

  // The placeholder is the text now in the range, cut from the source bytes; it is empty when the
  // workspace has no source for the path.
  json PrepareRename(const json& params) {
    std::string path = PathParam(params);
    std::string error;
    std::optional<Range> r = features.PrepareRename(path, PosParam(params), error);
    if (!r) throw Failure{kRequestFailed, Utf8FromBytes(error)};
    std::shared_ptr<const Source> s = workspace.SourceOf(path);
    std::string placeholder;
    if (s) {
      size_t a = s->text.Offset(r->start);
      placeholder = s->text.Bytes().substr(a, s->text.Offset(r->end) - a);
    }
    return {{"range", ToJson(*r)}, {"placeholder", Utf8FromBytes(placeholder)}};
  }

  json Rename(const json& params) {
    std::optional<std::string> name = StringAt(params, "newName");
    if (!name) throw Failure{kInvalidParams, "newName is missing"};
    RenameResult r = features.Rename(PathParam(params), PosParam(params), BytesFromUtf8(*name));
    if (!r.error.empty()) throw Failure{kRequestFailed, Utf8FromBytes(r.error)};
    json changes = json::object();
    // The edits are grouped by document URI under the changes map.
    for (const auto& [path, edits] : r.edits) {
      json list = json::array();
      for (const TextEdit& e : edits)
        list.push_back({{"range", ToJson(e.range)}, {"newText", Utf8FromBytes(e.text)}});
      changes[UriOf(path)] = std::move(list);
    }
    return {{"changes", std::move(changes)}};
  }

  // Recursive, so children nest as in the outline; an unnamed item is shown as its detail in
  // parentheses, e.g. detail "x" gives "(x)".
  json DocumentSymbol(const OutlineItem& item) {
    json children = json::array();
    for (const OutlineItem& c : item.children) children.push_back(DocumentSymbol(c));
    json out = {{"name", Utf8FromBytes(item.name.empty() ? "(" + item.detail + ")" : item.name)},
                {"kind", SymbolKindOf(item.kind)},
                {"range", ToJson(item.range)},
                {"selectionRange", ToJson(item.selection)}};
    if (!item.detail.empty()) out["detail"] = Utf8FromBytes(item.detail);
    if (!children.empty()) out["children"] = std::move(children);
    return out;
  }

  // Parent before children, depth first. Each child's container is its parent's name, so children
  // of an unnamed item get no containerName.
  void FlatSymbols(const OutlineItem& item, const std::string& uri, const std::string& container,
                   json& out) {
    json s = {{"name", Utf8FromBytes(item.name.empty() ? "(" + item.detail + ")" : item.name)},
              {"kind", SymbolKindOf(item.kind)},
              {"location", {{"uri", uri}, {"range", ToJson(item.range)}}}};
    if (!container.empty()) s["containerName"] = Utf8FromBytes(container);
    out.push_back(std::move(s));
    for (const OutlineItem& c : item.children) FlatSymbols(c, uri, item.name, out);
  }

  json DocumentSymbols(const json& params) {
    std::string path = PathParam(params);
    std::shared_ptr<const Source> s = workspace.SourceOf(path);
    json out = json::array();
    if (!s) return out;
    for (const OutlineItem& item : s->outline.items) {
      if (hierarchicalSymbols)
        out.push_back(DocumentSymbol(item));
      else
        FlatSymbols(item, UriOf(path), "", out);
    }
    return out;
  }

  // A fold's kind is sent only for comment folds; other folds have none.
  json Folding(const json& params) {
    std::shared_ptr<const Source> s = workspace.SourceOf(PathParam(params));
    json out = json::array();
    if (!s) return out;
    for (const Fold& f : s->outline.folds) {
      json r = {{"startLine", f.startLine}, {"endLine", f.endLine}};
      if (f.comment) r["kind"] = "comment";
      out.push_back(std::move(r));
    }
    return out;
  }

  json WorkspaceSymbols(const json& params) {
    // A missing query is treated as empty.
    std::string query = BytesFromUtf8(StringAt(params, "query").value_or(""));
    json out = json::array();
    for (const NameSymbol& n : features.WorkspaceSymbols(query)) {
      out.push_back({{"name", Utf8FromBytes(n.name)},
                     {"kind", SymbolKindOf(n.kind)},
                     {"containerName", Utf8FromBytes(n.detail)},
                     {"location", {{"uri", UriOf(n.location.path)}, {"range", ToJson(n.location.range)}}}});
    }
    return out;
  }

  // The editor's tab size is not asked: a source has one layout, the one
  // zkfmt gives it (with the indentation the settings name).
  json Formatting(const json& params, bool range) {
    std::string path = PathParam(params);
    int first = 0, last = std::numeric_limits<int>::max();
    if (range) {
      std::optional<Range> r = RangeAt(params, "range");
      if (!r) throw Failure{kInvalidParams, "range is missing"};
      if (r->end < r->start) std::swap(r->start, r->end);  // as an edit's range is read
      first = r->start.line;
      last = r->end.line;
      // A selection that ends at the start of a line does not take it in.
      if (r->end.column == 0 && last > first) --last;
    }
    json out = json::array();
    for (const TextEdit& e : features.Formatting(path, first, last))
      out.push_back({{"range", ToJson(e.range)}, {"newText", Utf8FromBytes(e.text)}});
    return out;
  }

  // ---- notifications ----

  void DidOpen(const json& params) {
    // Bad params are ignored without an error. The URI is stored before Open, so diagnostics sent
    // for the file can use it.
    const json* doc = Member(params, "textDocument");
    std::optional<std::string> uri = doc ? StringAt(*doc, "uri") : std::nullopt;
    std::optional<std::string> text = doc ? StringAt(*doc, "text") : std::nullopt;
    if (!uri || !text) return;
    std::string path = PathFromUri(*uri);
    if (path.empty()) return;
    uris[PathKey(path)] = *uri;
    workspace.Open(path, BytesFromUtf8(*text), doc ? IntAt(*doc, "version").value_or(0) : 0);
  }

  // Applies only to documents already open. A missing version keeps the document's current one,
  // and the changes are applied in the order given. A change without a range passes nullopt to
  // Change. `doc` is not null here because the URI came from it.
  void DidChange(const json& params) {
    const json* doc = Member(params, "textDocument");
    std::optional<std::string> uri = doc ? StringAt(*doc, "uri") : std::nullopt;
    const json* changes = Member(params, "contentChanges");
    if (!uri || !changes || !changes->is_array()) return;
    std::string path = PathFromUri(*uri);
    if (path.empty() || !workspace.Doc(path)) return;
    int version = IntAt(*doc, "version").value_or(workspace.Doc(path)->version);
    for (const json& c : *changes) {
      std::optional<std::string> text = StringAt(c, "text");
      if (!text) continue;
      workspace.Change(path, RangeAt(c, "range"), BytesFromUtf8(*text), version);
    }
  }

  // rfind gives npos when the path has no slash, and npos + 1 is 0, so the whole path is then
  // compared; a saved project file, in any letter case, causes every folder's project file to be
  // read again.
  void DidSave(const json& params) {
    std::string path;
    try {
      path = PathParam(params);
    } catch (const Failure&) {
      return;
    }
    std::optional<std::string> text = StringAt(params, "text");
    workspace.Save(path, text ? std::optional<std::string>(BytesFromUtf8(*text)) : std::nullopt);
    if (EqualsNoCase(path.substr(path.rfind('/') + 1), kProjectFile)) ReadProjectFiles();
  }

  void DidClose(const json& params) {
    std::string path;
    try {
      path = PathParam(params);
    } catch (const Failure&) {
      return;
    }
    workspace.Close(path);
    uris.erase(PathKey(path));
  }

  // Uses the "zk32" section when it is an object, else the settings themselves when they are an
  // object, else an empty object.
  void DidChangeConfiguration(const json& params) {
    const json* settings = Member(params, "settings");
    if (!settings) return;
    // The section of the editor's settings, or the settings themselves.
    const json* section = Member(*settings, "zk32");
    editorSettings = section && section->is_object() ? *section : settings->is_object() ? *settings : json::object();
    ApplyEditorSettings();
  }

  // Works on a copy of the folders: removals are matched by PathKey and done before additions,
  // then SetFolders normalizes the list and reads the settings again.
  void DidChangeFolders(const json& params) {
    const json* event = Member(params, "event");
    if (!event) return;
    std::vector<std::string> f = folders;
    if (const json* removed = Member(*event, "removed"); removed && removed->is_array())
      for (const json& r : *removed)
        if (std::optional<std::string> uri = StringAt(r, "uri")) {
          std::string key = PathKey(PathFromUri(*uri));
          std::erase_if(f, [&](const std::string& p) { return PathKey(p) == key; });
        }
    if (const json* added = Member(*event, "added"); added && added->is_array())
      for (const json& a : *added)
        if (std::optional<std::string> uri = StringAt(a, "uri"))
          if (std::string path = PathFromUri(*uri); !path.empty()) f.push_back(path);
    SetFolders(std::move(f));
  }

  // `listed` is true when any change is a creation or a deletion, or has no type; a batch of plain
  // changes leaves it false. [{type 2},{type 3}] gives true.
  void DidChangeWatchedFiles(const json& params) {
    const json* changes = Member(params, "changes");
    if (!changes || !changes->is_array()) return;
    std::vector<std::string> paths;
    bool project = false;
    bool listed = false;
    for (const json& c : *changes)
      if (std::optional<std::string> uri = StringAt(c, "uri"))
        if (std::string path = PathFromUri(*uri); !path.empty()) {
          paths.push_back(path);
          project |= EqualsNoCase(path.substr(path.rfind('/') + 1), kProjectFile);
          // 1 created, 2 changed, 3 deleted.
          listed |= IntAt(c, "type").value_or(1) != 2;
        }
    workspace.FilesChanged(paths, listed);
    if (project) ReadProjectFiles();
  }

  // ---- dispatch ----

  json Request(const std::string& method, const json& params) {
    if (method == "initialize") return Initialize(params);
    if (!initialized) throw Failure{kServerNotInitialized, "initialize first"};
    if (shutdown) throw Failure{kInvalidRequest, "the server is shut down"};
    if (method == "shutdown") {
      shutdown = true;
      return nullptr;
    }
    if (method == "textDocument/hover") return Hover(params);
    if (method == "textDocument/completion") return Complete(params);
    if (method == "completionItem/resolve") return Resolve(params);
    if (method == "textDocument/signatureHelp") return Signature(params);
    if (method == "textDocument/definition") return Definition(params);
    if (method == "textDocument/references") return References(params);
    if (method == "textDocument/documentHighlight") return Highlights(params);
    if (method == "textDocument/prepareRename") return PrepareRename(params);
    if (method == "textDocument/rename") return Rename(params);
    if (method == "textDocument/documentSymbol") return DocumentSymbols(params);
    if (method == "textDocument/foldingRange") return Folding(params);
    if (method == "workspace/symbol") return WorkspaceSymbols(params);
    if (method == "textDocument/formatting") return Formatting(params, false);
    if (method == "textDocument/rangeFormatting") return Formatting(params, true);
    throw Failure{kMethodNotFound, "no method " + method};
  }

  // The files whose changes on disk matter (project files, sources not
  // open), for a client that watches files when asked.
  void WatchFiles() {
    if (!watchFiles) return;
    json watchers = json::array({{{"globPattern", std::string("**/") + kProjectFile}},
                                 {{"globPattern", "**/*.{s,si,ui,inc}"}}});
    Send({{"jsonrpc", "2.0"},
          {"id", "zkls-watch"},
          {"method", "client/registerCapability"},
          {"params", {{"registrations", json::array({{{"id", "zkls-files"},
                                                      {"method", "workspace/didChangeWatchedFiles"},
                                                      {"registerOptions", {{"watchers", watchers}}}}})}}}});
  }

  // exit is honored in any state; every other notification is dropped before initialize or after
  // shutdown.
  void Notification(const std::string& method, const json& params) {
    if (method == "exit") {
      exited = true;
      return;
    }
    if (!initialized || shutdown) return;
    if (method == "initialized") WatchFiles();
    else if (method == "textDocument/didOpen") DidOpen(params);
    else if (method == "textDocument/didChange") DidChange(params);
    else if (method == "textDocument/didSave") DidSave(params);
    else if (method == "textDocument/didClose") DidClose(params);
    else if (method == "workspace/didChangeConfiguration") DidChangeConfiguration(params);
    else if (method == "workspace/didChangeWorkspaceFolders") DidChangeFolders(params);
    else if (method == "workspace/didChangeWatchedFiles") DidChangeWatchedFiles(params);
    // $/cancelRequest, $/setTrace and the rest ask for nothing.
  }

  // Text that is not JSON gets a parse error with a null id. A message whose id is of the wrong
  // type echoes that id only when it is an integer or a string.
  void Receive(std::string_view body) {
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
      Fail(nullptr, kParseError, "the message is not JSON");
      return;
    }
    const json* method = Member(message, "method");
    const json* id = Member(message, "id");
    if (!message.is_object() || (method && !method->is_string()) ||
        (id && !id->is_number_integer() && !id->is_string() && !id->is_null())) {
      Fail(id && (id->is_number_integer() || id->is_string()) ? *id : json(nullptr), kInvalidRequest,
           "not a request or notification");
      return;
    }
    if (!method) return;  // an answer to a request of ours: nothing waits for it
    const json* p = Member(message, "params");
    json empty = json::object();
    // Missing params act as an empty object, so handlers can look up members without a null check.
    const json& params = p ? *p : empty;
    std::string name = method->get<std::string>();
    // Notifications are never answered; an exception from one is only logged.
    if (!id) {
      try {
        Notification(name, params);
      } catch (const std::exception& e) {
        Log(1, "while handling " + name + ": " + e.what());
      }
      Flush();
      return;
    }
    try {
      json result = Request(name, params);
      Answer(*id, std::move(result));
    } catch (const Failure& f) {
      Fail(*id, f.code, f.message);
    } catch (const std::exception& e) {
      Fail(*id, kInternalError, e.what());
    }
    Flush();
  }
};

Server::Server(const FileSystem& files, Sink send) : s_(std::make_unique<State>(files, std::move(send))) {}
Server::~Server() = default;

void Server::Receive(std::string_view body) { s_->Receive(body); }

// Problems in the message framing are reported with a null id, since no id could be read.
void Server::Malformed(const std::string& problem) {
  s_->Fail(nullptr, kParseError, "unreadable message: " + problem);
}

// Lets the workspace do pending work between messages and sends what it produces; nothing runs
// before initialize or after shutdown.
void Server::Idle() {
  if (!s_->initialized || s_->shutdown) return;
  s_->workspace.Refresh();
  s_->Flush();
}

bool Server::Exited() const { return s_->exited; }
// 0 only when shutdown came before exit.
int Server::ExitCode() const { return s_->shutdown ? 0 : 1; }
uint64_t Server::Compiles() const { return s_->workspace.CompileCount(); }

}  // namespace zk::lsp
