// Checks that the package holds every file its manifest names (the bundle,
// the grammars, the snippets, the language configuration) and nothing of
// the sources, tests or node_modules: .vscodeignore chooses the files.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { normalize } from "node:path";

const manifest = JSON.parse(readFileSync("package.json", "utf8"));
const listed = new Set(
  execFileSync("npx", ["vsce", "ls", "--no-dependencies"], { encoding: "utf8" })
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== ""),
);
const c = manifest.contributes;
const needed = [
  manifest.main,
  ...c.languages.map((l) => l.configuration),
  ...c.grammars.map((g) => g.path),
  ...c.snippets.map((s) => s.path),
  "README.md",
].map((p) => normalize(p));

const problems = [];
for (const p of needed) if (!listed.has(p)) problems.push(`${p} is not in the package`);
for (const p of listed)
  if (/^(src|test|out|scripts|node_modules)\//.test(p) || p.endsWith(".ts"))
    problems.push(`${p} should not be in the package`);
for (const p of problems) console.error(p);
if (problems.length) process.exit(1);
console.log(`the package holds the ${needed.length} files its manifest names`);
