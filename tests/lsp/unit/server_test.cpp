// The server in this process, with no disk behind it: edits that arrive
// together cost one compile, a request after an edit sees the edit, and
// the saved fuzz inputs run clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "layout/layout.h"
#include "lsp/server.h"
#include "lsp/text.h"
#include "lsp_target.h"

namespace zk::lsp {
namespace {

using json = nlohmann::json;

// Runs a server with no file system behind it; every message the server sends is parsed and kept
// in `sent`, in order.
struct Session {
  NoFileSystem nothing;
  std::vector<json> sent;
  Server server{nothing, [this](const std::string& body) { sent.push_back(json::parse(body)); }};
  int id = 0;

  // Sends with a fresh id and looks up the reply carrying that id among everything sent so far.
  // The result is null when no reply exists, so this sees only answers produced within Receive.
  json Request(const std::string& method, json params) {
    server.Receive(json{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", method}, {"params", params}}.dump());
    for (const json& m : sent)
      if (m.contains("id") && m["id"] == id) return m;
    return nullptr;
  }
  void Notify(const std::string& method, json params) {
    server.Receive(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
  }
  // Also clears `sent`, so each call sees only the diagnostics published since the last one.
  std::vector<json> Published() {
    std::vector<json> out;
    for (const json& m : sent)
      if (m.value("method", "") == "textDocument/publishDiagnostics") out.push_back(m["params"]);
    sent.clear();
    return out;
  }
};

const char kUri[] = "file:///w/main.s";

// A full-text change (no range) to kUri at `version`.
json Change(int version, const std::string& text) {
  return {{"textDocument", {{"uri", kUri}, {"version", version}}},
          {"contentChanges", json::array({{{"text", text}}})}};
}

TEST(LspServer, EditsThatArriveTogetherCostOneCompile) {
  Session s;
  s.Request("initialize", {{"rootUri", "file:///w"}, {"capabilities", json::object()}});
  s.Notify("textDocument/didOpen",
           {{"textDocument", {{"uri", kUri}, {"languageId", "zk"}, {"version", 1}, {"text", "proc Main() end\n"}}}});
  // didOpen alone compiles nothing; the compile happens here, in Idle.
  s.server.Idle();
  EXPECT_EQ(s.server.Compiles(), 1u);
  ASSERT_EQ(s.Published().size(), 1u);
  // Ten changes without Idle compile nothing. The next Idle compiles once with the last text,
  // version 11, so the single diagnostic names x11.
  for (int v = 2; v <= 11; ++v)
    s.Notify("textDocument/didChange", Change(v, "proc Main()\n  x" + std::to_string(v) + " = 1\nend\n"));
  EXPECT_EQ(s.server.Compiles(), 1u);
  s.server.Idle();
  EXPECT_EQ(s.server.Compiles(), 2u);
  std::vector<json> published = s.Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["version"], 11);
  ASSERT_EQ(published[0]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[0]["diagnostics"][0]["message"], "Undefined symbol 'x11' encountered");
  s.server.Idle();  // nothing changed: nothing compiled
  EXPECT_EQ(s.server.Compiles(), 2u);
}

TEST(LspServer, ARequestAfterAnEditSeesIt) {
  Session s;
  s.Request("initialize", {{"capabilities", json::object()}});
  s.Notify("textDocument/didOpen",
           {{"textDocument", {{"uri", kUri}, {"languageId", "zk"}, {"version", 1}, {"text", "proc Main() end\n"}}}});
  s.Notify("textDocument/didChange", Change(2, "integer count\nproc Main()\n  count = 2\nend\n"));
  json hover = s.Request("textDocument/hover", {{"textDocument", {{"uri", kUri}}},
                                                {"position", {{"line", 2}, {"character", 3}}}});
  EXPECT_EQ(hover["result"]["contents"]["value"],
            "```zk\ninteger count\n```\n\nVariable, declared in main.s at line 1.\n");
  EXPECT_EQ(s.server.Compiles(), 1u);
  ASSERT_EQ(s.Published().size(), 1u);  // the compile's diagnostics went out with the answer
  s.server.Idle();
  EXPECT_EQ(s.server.Compiles(), 1u);
}

// The formatting edits, made from the last to the first, give the text
// zkfmt gives, whatever the line ends, and each replaces blank space only.
TEST(LspServer, FormattingEditsGiveTheLayout) {
  // The sources mix LF, CRLF and lone CR line ends, form feeds, \x1a, a zkfmt off region and key
  // lines.
  const char* sources[] = {
      "proc Main()\ninteger n\nn=1+2\n\n\n  Message(\"a  b\")\nend\n",
      "\n\nproc Main()\r\n\tBegLine()\t\r\n\r\n\r\nend",
      "proc Main()\rif 1\rx=-1\rendif\rend\r\r",
      "proc Main()\r\nBegLine()\n\nEndLine()\r\n\nend\n\n",
      "proc Main()\n\f BegLine( )\x1a\n// zkfmt: off\n  x  =  1\n// zkfmt: on\n   end   \n\n\n",
      "<Ctrl K>BegLine()\n   <Alt X>  EndLine()",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    Session s;
    s.Request("initialize", {{"capabilities", json::object()}});
    s.Notify("textDocument/didOpen",
             {{"textDocument", {{"uri", kUri}, {"languageId", "zk"}, {"version", 1}, {"text", source}}}});
    json answer = s.Request("textDocument/formatting", {{"textDocument", {{"uri", kUri}}},
                                                        {"options", {{"tabSize", 2}, {"insertSpaces", true}}}});
    ASSERT_TRUE(answer["result"].is_array()) << answer.dump();
    Text text{std::string(source)};
    const json& edits = answer["result"];
    // Edits are applied from last to first, so the positions of the earlier ranges stay valid.
    // Each replaced span may hold only blank characters.
    for (size_t i = edits.size(); i-- > 0;) {
      const json& r = edits[i]["range"];
      Range range{{r["start"]["line"], r["start"]["character"]}, {r["end"]["line"], r["end"]["character"]}};
      std::string_view replaced(text.Bytes().data() + text.Offset(range.start),
                                text.Offset(range.end) - text.Offset(range.start));
      EXPECT_EQ(replaced.find_first_not_of(" \t\f\x1a\r\n"), std::string_view::npos) << edits[i].dump();
      text.Replace(range, edits[i]["newText"].get<std::string>());
    }
    // The edited text must equal the output of layout::Layout for the same source.
    EXPECT_EQ(text.Bytes(), layout::Layout(source).text);
  }
}

TEST(LspServer, SavedFuzzInputsRunClean) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(ZK_FUZZ_DIR) / "regressions" / "lsp";
  // Without the directory the test passes without checking anything.
  if (!fs::exists(dir)) return;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    // No result is checked: each saved input only has to run through RunLsp without the test
    // failing.
    fuzz::RunLsp(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  }
}

}  // namespace
}  // namespace zk::lsp
