// The golden replays on the web build's colony-replay, run by Node: the
// simulation compiled to WebAssembly gives the desktop's recorded traces
// byte for byte.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { root } from './support.mjs';

const tool = process.env.QB_WEB_REPLAY || path.join(root, 'build-web/wasm/bin/colony-replay.js');
const desktopTool = path.join(process.env.QB_HOST_BUILD || path.join(root, 'build'), 'bin/colony-replay');
const golden = path.join(root, 'tests/sim/golden');
const scripts = readdirSync(golden).filter((f) => f.endsWith('.txt')).sort();

function replay(command, args, script) {
  const run = spawnSync(command, args, { input: readFileSync(script), maxBuffer: 1 << 28 });
  assert.equal(run.status, 0, 'colony-replay failed: ' + run.stderr);
  return run.stdout;
}

// Compares line by line first, so a difference names its line.
function assertSameTrace(got, want) {
  const a = got.toString().split('\n');
  const b = want.toString().split('\n');
  for (let i = 0; i < Math.max(a.length, b.length); ++i) assert.equal(a[i], b[i], 'line ' + (i + 1));
  assert.ok(got.equals(want));
}

describe('the golden replays in WebAssembly', () => {
  test('there are traces to replay, and the tool is built', () => {
    assert.ok(scripts.length > 0, 'no scripts in ' + golden);
    assert.ok(existsSync(tool), tool + ' is missing: run scripts/build-web.sh');
  });
  for (const script of scripts) {
    test(script.replace(/\.txt$/, ''), () => {
      const got = replay(process.execPath, [tool], path.join(golden, script));
      assertSameTrace(got, readFileSync(path.join(golden, script.replace(/\.txt$/, '.out'))));
    });
  }
});

test('a long played round gives the desktop build\'s trace', { skip: !existsSync(desktopTool) && 'no desktop build' }, () => {
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), 'long-round.txt');
  assertSameTrace(replay(process.execPath, [tool], script), replay(desktopTool, [], script));
});
