// Highlighting of the macro language in the editor. The words come from the
// compiler's own tables (words.json, written by `zkdoc write weblang`); the
// shapes of comments, strings, numbers and keys follow the lexer, as the vim
// syntax file does.
import { StreamLanguage } from '@codemirror/language';
import { tags, tagHighlighter } from '@lezer/highlight';
import words from './words.json';

const wordKind = new Map();
const add = (list, kind) => list.forEach((w) => wordKind.set(w, kind));
for (const [key, list] of Object.entries(words)) {
  if (key.startsWith('reserved.')) add(list, key.slice('reserved.'.length));
}
add(words.builtins, 'builtin');
add(words.predefined, 'predefined');
const constants = new Set(words.constants);
const directives = new Set(words.directives);
const settings = new Set(words.settings);
const settingCommands = new Set(words.settingCommands);

// The style of each kind of word; operators written as words (and, mod) are
// operators.
const kStyleOf = {
  conditional: 'keyword', repeat: 'keyword', statement: 'keyword', keyword: 'keyword',
  type: 'typeName', structure: 'definitionKeyword', function: 'zkBuiltin', operator: 'operatorKeyword',
  builtin: 'zkBuiltin', predefined: 'zkConstant',
};

// Token names of this language (the editor component gives some plain
// names, such as "builtin", meanings of its own).
const tokenTable = {
  zkBuiltin: tags.standard(tags.function(tags.variableName)),
  zkConstant: tags.constant(tags.variableName),
  zkBadConstant: tags.invalid,
  zkSetting: tags.propertyName,
  zkDirective: tags.processingInstruction,
  zkDescription: tags.docComment,
  zkKey: tags.special(tags.string),
};

function startState() {
  return { inComment: false, inConfig: false, before: '', settingNext: false, settingArgument: false };
}

function token(stream, state) {
  if (stream.sol()) state.before = '';
  if (state.inComment) {
    if (stream.skipTo('*/')) {
      stream.pos += 2;
      state.inComment = false;
    } else {
      stream.skipToEnd();
    }
    return 'comment';
  }
  if (stream.eatSpace()) return null;
  const lineStart = state.before === '';
  const style = tokenAt(stream, state, lineStart);
  const text = stream.current();
  state.before = text.slice(-1);
  return style;
}

function tokenAt(stream, state, lineStart) {
  if (lineStart && stream.peek() === '$') {
    stream.skipToEnd();
    return 'zkDescription';
  }
  if (stream.match('//')) {
    stream.skipToEnd();
    return 'comment';
  }
  if (stream.match('/*')) {
    state.inComment = true;
    if (stream.skipTo('*/')) {
      stream.pos += 2;
      state.inComment = false;
    } else {
      stream.skipToEnd();
    }
    return 'comment';
  }
  const ch = stream.peek();
  if (ch === '"' || ch === "'") {
    stream.next();
    // No escapes; a string ends at its quote or at the line end.
    if (!stream.skipTo(ch)) stream.skipToEnd();
    else stream.next();
    return 'string';
  }
  if (ch === '#') {
    const m = stream.match(/^#([A-Za-z]+)/);
    if (m) return directives.has(m[1].toLowerCase()) ? 'zkDirective' : null;
    stream.next();
    return null;
  }
  if (ch === '<') {
    // A key: at the start of a line (and a second one after it), or as an
    // operand after '=', '(' or ','.
    const first = lineStart || state.before === '>';
    const operand = state.before !== '' && '=(,'.includes(state.before);
    if (first && stream.match(/^<(?:>[^>]*|[^>]+)>/)) return 'zkKey';
    if (operand && stream.match(/^<[A-Za-z][^<>]*>/)) return 'zkKey';
    stream.next();
    return 'operator';
  }
  if (stream.match(/^(?:0x[0-9a-f]*|[01]+b|\d[0-9a-f]*h|\d+)(?![\w])/i)) return 'number';
  const m = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/);
  if (m) return wordStyle(m[0], stream, state);
  if (ch === '(' && state.settingNext) {
    stream.next();
    state.settingArgument = true;
    state.settingNext = false;
    return null;
  }
  stream.next();
  state.settingNext = false;
  state.settingArgument = false;
  return /[-+*/=<>!&|^~]/.test(ch) ? 'operator' : null;
}

function wordStyle(word, stream, state) {
  const lower = word.toLowerCase();
  const settingArgument = state.settingArgument;
  state.settingArgument = false;
  state.settingNext = settingCommands.has(lower);
  if (word.length > 1 && word.startsWith('_') && word.endsWith('_')) {
    // The lexer drops every underscore of a constant's name.
    return constants.has(lower.replace(/_/g, '')) ? 'zkConstant' : 'zkBadConstant';
  }
  if (lower === 'config') state.inConfig = true;
  if (lower === 'endconfig') state.inConfig = false;
  if ((state.inConfig || settingArgument) && settings.has(lower)) return 'zkSetting';
  const kind = wordKind.get(lower);
  return kind ? kStyleOf[kind] : null;
}

export const zkLanguage = StreamLanguage.define({
  name: 'zk',
  startState,
  token,
  copyState: (s) => ({ ...s }),
  tokenTable,
  languageData: { commentTokens: { line: '//', block: { open: '/*', close: '*/' } } },
});

// Classes rather than generated styles: the page's style sheet colours them
// (its security policy admits no styles made at run time).
export const zkHighlighter = tagHighlighter([
  { tag: tags.comment, class: 'zk-comment' },
  { tag: tags.docComment, class: 'zk-description' },
  { tag: tags.string, class: 'zk-string' },
  { tag: tags.special(tags.string), class: 'zk-key' },
  { tag: tags.number, class: 'zk-number' },
  { tag: tags.keyword, class: 'zk-keyword' },
  { tag: tags.definitionKeyword, class: 'zk-structure' },
  { tag: tags.operatorKeyword, class: 'zk-operator-word' },
  { tag: tags.operator, class: 'zk-operator' },
  { tag: tags.typeName, class: 'zk-type' },
  { tag: tags.standard(tags.function(tags.variableName)), class: 'zk-builtin' },
  { tag: tags.constant(tags.variableName), class: 'zk-constant' },
  { tag: tags.propertyName, class: 'zk-setting' },
  { tag: tags.processingInstruction, class: 'zk-directive' },
  { tag: tags.invalid, class: 'zk-invalid' },
]);
