// The program in the page's address: what the page writes reads back, and
// whatever else an address holds is refused with a reason, never a hang.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { buildRequest } from '../src/request.js';
import { LinkError, decodeProgram, encodeProgram, kMaxDecoded, kMaxFiles, kPrefix } from '../src/share.js';

const options = { internal: true, defines: 'DEBUG Level=2', map: true, debug: false };

// Packs any JSON text as a link does.
async function linkOf(json) {
  const stream = new Blob([json]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
  return kPrefix + Buffer.from(bytes).toString('base64url');
}

test('a program reads back from its link', async () => {
  const program = {
    files: [
      { name: 'main.s', text: 'proc Main()\n  Message("grüße, 日本")\nend\n' },
      { name: 'util.inc', text: '// included\n' },
    ],
    options,
  };
  const hash = await encodeProgram(program);
  assert.match(hash, /^1\.[A-Za-z0-9_-]+$/);
  assert.deepEqual(await decodeProgram('#' + hash), program);
  assert.deepEqual(await decodeProgram(hash), program);
});

test('damaged links are refused with a reason', async () => {
  const cases = [
    ['', /not a link of this page/],
    ['2.abc', /not a link of this page/],
    ['1.<script>', /characters no link/],
    ['1.A', /cut short|does not unpack/],
    ['1.AAAAAAAA', /does not unpack/],
    [await linkOf('not json'), /unpacks to no program/],
    [await linkOf('{"files": []}'), /no files/],
    [await linkOf('{"files": [{"name": "../x.s", "text": ""}]}'), /not a plain name/],
    [await linkOf('{"files": [{"name": "a.s"}]}'), /without name or text/],
    [await linkOf('{"files": [{"name": "a.s", "text": ""}, {"name": "A.S", "text": ""}]}'), /two files/],
    [await linkOf(JSON.stringify({ files: Array.from({ length: kMaxFiles + 1 }, (_, i) => ({ name: `f${i}.s`, text: '' })) })), /too many/],
  ];
  for (const [hash, why] of cases) {
    await assert.rejects(decodeProgram(hash), (e) => e instanceof LinkError && why.test(e.message), hash.slice(0, 40));
  }
});

test('options a link leaves out or spoils take their defaults', async () => {
  const p = await decodeProgram(await linkOf('{"files": [{"name": "a.s", "text": "x"}], "options": {"map": "yes", "defines": 7}}'));
  assert.deepEqual(p.options, { internal: false, defines: '', map: false, debug: false });
});

test('a link that unpacks to more than 1 MB is refused as it unpacks', async () => {
  const big = JSON.stringify({ files: [{ name: 'a.s', text: 'x'.repeat(kMaxDecoded) }] });
  const hash = await linkOf(big);
  assert.ok(hash.length < 10000, 'a huge program packs small');
  await assert.rejects(decodeProgram(hash), /larger than 1 MB/);
  // An address too long to hold a program of that size is not even read.
  await assert.rejects(decodeProgram(kPrefix + 'A'.repeat(4 * kMaxDecoded)), /larger than 1 MB/);
});

test('the options become the command line a user would type', () => {
  const request = buildRequest({ files: [{ name: 'prog.s', text: '' }, { name: 'u.inc', text: '' }], options });
  assert.deepEqual(request.args, ['-q', '-i', '-m', '-dDEBUG', '-dLevel=2', 'prog.s']);
  assert.deepEqual(request.files.map((f) => f.name), ['prog.s', 'u.inc']);
});
