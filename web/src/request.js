// The compile request the page makes of its program: the first file is the
// source, the others are there for it to include; the options become the
// command-line words a zk32 user would type.

// The directory the sources are compiled in (inside the module's own file
// system): messages and listings show it, as a native run shows its own.
export const kDirectory = '/play';

// "DEBUG Level=2" -> ["DEBUG", "Level=2"]
export function defineWords(text) {
  return text.split(/[\s,;]+/).filter((w) => w.length > 0);
}

export function buildRequest(program) {
  const o = program.options;
  const args = ['-q'];
  if (o.internal) args.push('-i');
  if (o.map) args.push('-m');
  if (o.debug) args.push('-v');
  for (const d of defineWords(o.defines)) args.push('-d' + d);
  args.push(program.files[0].name);
  return {
    directory: kDirectory,
    fileTime: 0,
    args,
    files: program.files.map((f) => ({ name: f.name, text: f.text })),
  };
}

export const emptyProgram = () => ({
  files: [{ name: 'main.s', text: '' }],
  options: { internal: false, defines: '', map: false, debug: false },
});
