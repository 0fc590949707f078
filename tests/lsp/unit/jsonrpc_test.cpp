// The base protocol's framing: messages cut anywhere by the pipe, several
// in one read, and headers that are wrong, each reported once and passed
// over.
#include <gtest/gtest.h>

#include "lsp/jsonrpc.h"

namespace zk::lsp {
namespace {

using Status = MessageReader::Status;

// Calls Next until the reader needs more input and collects each message body. The loop goes on
// past a Malformed status so the reader can resynchronise. Problems are kept only when a list is
// given, and are dropped otherwise.
std::vector<std::string> Read(MessageReader& r, std::vector<std::string>* problems = nullptr) {
  std::vector<std::string> out;
  std::string body;
  std::string problem;
  for (;;) {
    Status s = r.Next(body, problem);
    if (s == Status::NeedMore) return out;
    if (s == Status::Message) out.push_back(body);
    if (s == Status::Malformed && problems) problems->push_back(problem);
  }
}

TEST(LspFraming, MessagesCutAnywhere) {
  // Holds two framed messages, one of them empty, and then a hand-written frame. Its
  // Content-Length header comes second, in lower case, with extra spaces around the number.
  std::string stream = Frame("{\"a\":1}") + Frame("") + "Content-Type: x\r\ncontent-length:  3 \r\n\r\n[1]";
  // Every split point, including 0 and the full length, must give the same three bodies and leave
  // nothing buffered.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    MessageReader r;
    r.Feed(stream.substr(0, cut));
    std::vector<std::string> got = Read(r);
    r.Feed(stream.substr(cut));
    std::vector<std::string> rest = Read(r);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}", "", "[1]"})) << "cut at " << cut;
    EXPECT_EQ(r.Buffered(), 0u);
  }
}

TEST(LspFraming, BadHeadersAreReportedAndPassedOver) {
  MessageReader r;
  std::vector<std::string> problems;
  r.Feed("Content-Length: x12\r\n\r\n");
  r.Feed("Content-Type: only\r\n\r\n");
  r.Feed("{\"no\": \"header\"}");
  r.Feed(Frame("ok"));
  // A length beyond what the reader accepts; it must be reported without the reader waiting for
  // that many bytes.
  r.Feed("Content-Length: 99999999999\r\n\r\n");
  r.Feed("Content-Length: 2\n\nLF");  // bare line feeds are taken too
  EXPECT_EQ(Read(r, &problems), (std::vector<std::string>{"ok", "LF"}));
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0], "Content-Length is no number");
  EXPECT_EQ(problems[1], "a message header without Content-Length");
  EXPECT_EQ(problems[2], "a message without a header");
  EXPECT_EQ(problems[3], "a message body too long");
}

TEST(LspFraming, AHeaderThatNeverEnds) {
  MessageReader r;
  std::vector<std::string> problems;
  // A header line of kHeaderMax characters that never ends is reported once and dropped, and the
  // next frame still arrives.
  r.Feed("X-Padding: " + std::string(MessageReader::kHeaderMax, 'x'));
  EXPECT_TRUE(Read(r, &problems).empty());
  EXPECT_EQ(problems.size(), 1u);
  r.Feed(Frame("after"));
  EXPECT_EQ(Read(r), (std::vector<std::string>{"after"}));
}

}  // namespace
}  // namespace zk::lsp
