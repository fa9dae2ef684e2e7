// The client module's handling of the starter's texts, run in node: the
// lookup reply's lengths, the rehearsal list's quoting, windows-1252 both
// ways, and the arguments no request may carry. What needs the starter is
// tested in the browsers against the real one (player-test.mjs).
import assert from 'node:assert/strict';
import test from 'node:test';
import fs from 'node:fs';
import {
  ErrorKind, QuorvelClient, SESSION_HEADER, SESSION_KEY, decodeWindows1252, encodeQueryValue, encodeWindows1252,
  parseEventBlock, parseLookupReply, splitCommaText,
} from '../quorvel-client.js';

test('lookup replies are cut by their lengths, whatever the texts hold', () => {
  const cases = [
    ['8\t9\t18\twav\thet huisthe housede huizen (plural)', ['het huis', 'the house', 'de huizen (plural)'], 'wav'],
    ['0\t0\t0\t\t', ['', '', ''], ''],
    // A tab inside a text is part of it, not a field of the reply.
    ['3\t3\t0\tjpg\ta\tbc\td', ['a\tb', 'c\td', ''], 'jpg'],
    ['3\t3\t11\t\t\u00e9\u00e9none\u20acet getal 1', ['\u00e9\u00e9n', 'one', '\u20acet getal 1'], ''],
  ];
  for (const [reply, texts, mediaType] of cases) {
    assert.deepEqual(parseLookupReply(reply), { texts, mediaType }, reply);
  }
});

test('a lookup reply whose lengths do not fit its texts fails instead of cutting wrongly', () => {
  for (const reply of ['8\t9\t18\twav\ttoo short', '1\t1\twav\tab', 'x\t1\t1\t\tabc', '-1\t2\t0\t\ta', '']) {
    assert.throws(() => parseLookupReply(reply), (e) => e.kind === ErrorKind.FAILED, JSON.stringify(reply));
  }
});

test('the rehearsal list comes apart at the commas outside quotes', () => {
  const cases = [
    ['"huis\thouse","boom\ttree"', ['huis\thouse', 'boom\ttree']],
    ['" "', [' ']],
    ['""', ['']],
    ['plain', ['plain']],
    ['"say ""hi""\tzeg, hoi",x', ['say "hi"\tzeg, hoi', 'x']],
    ['a,,b', ['a', '', 'b']],
    ['"unended', ['unended']],
  ];
  for (const [text, entries] of cases) assert.deepEqual(splitCommaText(text), entries, text);
});

test('texts travel as windows-1252, both ways', () => {
  const text = 'caf\u00e9 \u20ac5 \u201cquoted\u201d \u0160';
  const bytes = encodeWindows1252(text);
  assert.deepEqual(Array.from(bytes), [0x63, 0x61, 0x66, 0xe9, 0x20, 0x80, 0x35, 0x20, 0x93, 0x71, 0x75, 0x6f,
    0x74, 0x65, 0x64, 0x94, 0x20, 0x8a]);
  assert.equal(decodeWindows1252(bytes), text);
  for (let b = 0; b < 256; b++) {
    assert.deepEqual(Array.from(encodeWindows1252(decodeWindows1252(Uint8Array.of(b)))), [b], `byte ${b}`);
  }
  for (const foreign of ['\u0101', '\u4e2d', '\ud83d\ude00']) {
    assert.throws(() => encodeWindows1252(foreign), (e) => e.kind === ErrorKind.BAD_INPUT);
  }
});

test('names in addresses are escaped as windows-1252 bytes', () => {
  const cases = [
    ['ex1', 'ex1'],
    ['les 1&base=x', 'les%201%26base%3Dx'],
    ['caf\u00e9 \u20ac', 'caf%E9%20%80'],
    ['a+b/c%', 'a%2Bb%2Fc%25'],
    ['-._~', '-._~'],
  ];
  for (const [name, escaped] of cases) assert.equal(encodeQueryValue(name), escaped, name);
});

test('arguments that would break the request text are refused before anything is sent', async () => {
  let sent = 0;
  globalThis.fetch = async () => {
    sent++;
    throw new Error('nothing may be sent');
  };
  const quorvel = new QuorvelClient({ base: 'http://127.0.0.1:9' });
  const calls = [
    () => quorvel.lookup('huis\tR'),
    () => quorvel.lookup(''),
    () => quorvel.addRehearsal('huis', 'house\r\nboom\ttree'),
    () => quorvel.addRehearsal('', 'house'),
    () => quorvel.removeRehearsal('huis\n', 'house'),
    () => quorvel.storeResult('', 'x'),
    () => quorvel.storeResult('ex1', 'caf\u0101'),
    () => quorvel.reportEntry(''),
    () => quorvel.lookup('\u4e2d'),
  ];
  for (const call of calls) {
    await assert.rejects(call, (e) => e.name === 'QuorvelError' && e.kind === ErrorKind.BAD_INPUT, String(call));
  }
  assert.equal(sent, 0);
});

test('event stream blocks: their type and data, comments and strays ignored', () => {
  const cases = [
    ['event: eof\ndata: /media/~qweb0.wav', { type: 'eof', data: '/media/~qweb0.wav' }],
    ['event:eof\r\ndata:/media/a', { type: 'eof', data: '/media/a' }],
    ['data: one\ndata: two', { type: 'message', data: 'one\ntwo' }],
    [': open', null],
    [': alive', null],
    ['event: eof', null],
    ['', null],
  ];
  for (const [block, event] of cases) assert.deepEqual(parseEventBlock(block), event, JSON.stringify(block));
});

test("the session header and storage key are the server's", () => {
  // Two languages, one fact: the server's names as its sources state them.
  const here = new URL('../../core/web/', import.meta.url);
  const gate = fs.readFileSync(new URL('WebGate.h', here), 'utf8');
  const pages = fs.readFileSync(new URL('WebPages.h', here), 'utf8');
  assert.match(gate, new RegExp(`kSessionHeader = "${SESSION_HEADER}"`));
  assert.match(pages, new RegExp(`kSessionStorageKey = "${SESSION_KEY}"`));
});
