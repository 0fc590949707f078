/*
 * Loads .test fixture files and checks each against the compiler and machine. LoadFixtures reads
 * the files of a directory in name order and splits each at "=== name" lines into its comment,
 * source and due call lines. RunFixture compiles the source, calls the public procedure t, and
 * compares the text of each recorded call with the due lines.
 */
#include "fixtures.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zk::interp {

std::vector<Fixture> LoadFixtures(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // Only names longer than the ".test" suffix that end in it are taken.
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".test") == 0) names.push_back(n);
    }
    closedir(d);
  }
  // Sorted so the run order does not depend on the order readdir returns.
  std::sort(names.begin(), names.end());
  std::vector<Fixture> out;
  for (const std::string& n : names) {
    Fixture f;
    f.path = dir + "/" + n;
    std::ifstream in(f.path);
    std::string line, section;
    while (std::getline(in, line)) {
      // A "=== " line starts the section named by the rest of the line; lines before any such line
      // form the comment.
      if (line.rfind("=== ", 0) == 0) {
        section = line.substr(4);
        continue;
      }
      if (section.empty())
        f.comment += line + "\n";
      else if (section == "source")
        f.source += line + "\n";
      else if (section == "due" && !line.empty())
        f.due.push_back(line);
    }
    out.push_back(f);
  }
  return out;
}

std::string RunFixture(const std::string& zk32, const Fixture& f) {
  MacImage image;
  std::string output;
  if (!CompileSource(zk32, f.source, image, output)) return "does not compile:\n" + output;
  int entry = image.FindPublic("t");
  if (entry < 0) return "has no public procedure t";
  Machine m(image);
  RunResult r = m.Call(entry);
  if (!r.ok()) return std::string("stops: ") + OutcomeName(r.outcome) + ": " + r.detail;
  std::string got, due;
  for (const RecordedCall& c : m.calls()) got += c.Text() + "\n";
  for (const std::string& d : f.due) due += d + "\n";
  // The whole call sequence is compared as text, so an extra, missing or reordered call fails the
  // fixture.
  if (got != due) return "makes the calls\n" + got + "due\n" + due;
  return "";
}

}  // namespace zk::interp
