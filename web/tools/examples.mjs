// The page's menu of examples: the bundled example sources (examples/) and
// every example of the guide (docs/guide.md), read when the page is built.
//
// A guide example is a fenced block whose info string begins with `zk`
// (see tests/docs/guide_examples.sh for its words): `file=NAME` blocks are
// include files for the examples after them, `si` ones are compiled in
// internal mode, and `later` ones (which do not compile yet) are left out.
import fs from 'node:fs';
import path from 'node:path';

const includesOf = (text) => [...text.matchAll(/^\s*#include\s+\[?"([^"]+)"/gim)].map((m) => m[1]);
const noOptions = () => ({ internal: false, defines: '', map: false, debug: false });

function bundledExamples(dir) {
  const names = fs.readdirSync(dir).sort();
  const examples = [];
  for (const name of names) {
    if (!/\.(s|si|ui)$/.test(name)) continue;
    const text = fs.readFileSync(path.join(dir, name), 'utf8');
    const files = [{ name, text }];
    for (const inc of includesOf(text)) {
      const found = names.find((n) => n.toLowerCase() === inc.toLowerCase());
      if (found) files.push({ name: found, text: fs.readFileSync(path.join(dir, found), 'utf8') });
    }
    // The first description line says what the example is.
    const description = /^\$\s*(.*)$/m.exec(text);
    const title = description ? `${name}: ${description[1]}` : name;
    examples.push({ group: 'Examples', title, files, options: noOptions() });
  }
  return examples;
}

function guideExamples(guidePath) {
  const lines = fs.readFileSync(guidePath, 'utf8').split('\n');
  const examples = [];
  const includeFiles = new Map();
  let section = '';
  let count = 0;
  for (let i = 0; i < lines.length; ++i) {
    const heading = /^#{2,3} (\d.*)$/.exec(lines[i]);
    if (heading) {
      section = heading[1];
      count = 0;
      continue;
    }
    const fence = /^```zk(?: (.*))?$/.exec(lines[i]);
    if (!fence) continue;
    const words = (fence[1] || '').split(/\s+/).filter(Boolean);
    const body = [];
    for (++i; i < lines.length && !lines[i].startsWith('```'); ++i) body.push(lines[i]);
    const text = body.join('\n') + '\n';
    const fileWord = words.find((w) => w.startsWith('file='));
    if (fileWord) {
      includeFiles.set(fileWord.slice(5).toLowerCase(), { name: fileWord.slice(5), text });
      continue;
    }
    if (words.includes('later')) continue;
    const status = words.find((w) => w.startsWith('status='));
    const name = words.includes('si') ? 'example.si' : 'example.s';
    const files = [{ name, text }];
    for (const inc of includesOf(text)) {
      const f = includeFiles.get(inc.toLowerCase());
      if (f) files.push(f);
    }
    ++count;
    const shows = status ? { 1: ', a warning', 2: ', an error' }[status.slice(7)] || '' : '';
    examples.push({ group: 'The guide', title: `${section} (${count}${shows})`, files, options: noOptions() });
  }
  return examples;
}

export function buildExamples(root) {
  return [
    ...bundledExamples(path.join(root, 'examples')),
    ...guideExamples(path.join(root, 'docs', 'guide.md')),
  ];
}
