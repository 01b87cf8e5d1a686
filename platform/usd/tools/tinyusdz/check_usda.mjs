// Reads usda files with TinyUSDZ (an independent USD implementation, its wasm build) and fails on the
// first file it cannot parse.
//
//   node check_usda.mjs [--min-files N] <file or folder>...
//
// Folders are searched (not recursively) for *.usda. Exit status: 0 when every file parsed and at
// least N files were read; 1 when a file failed or too few were found; 2 on a usage or set-up error.
//
// TinyUSDZ does not read everything USD writes. A file is checked as a copy with these left out, and the
// checker says how many lines each gap cost:
// - value types TinyUSDZ 0.9.0-rc10 does not have (scalar and array; besides `uchar` and `normal3d`,
//   found one type at a time against that version): their attribute statements go, with any block
//   they open;
// - time samples of bool and vector3d values, and of int2, int3 and int4 arrays (TinyUSDZ's "TODO"):
//   the statement goes whole;
// - the numbers inf, -inf and nan, which USD writes and reads for non-finite values: the lines holding
//   one go (a time sample line, or the attribute statement with its block);
// - negative int64 values, which TinyUSDZ reads as unsigned and refuses: an int64 statement holding
//   one goes whole;
// - layer offsets on payload and reference items, `(offset = 10; scale = 2)`: the parenthesis goes and
//   the item stays;
// - list edits of attribute connections, `prepend float x.connect = [</A.y>]` (TinyUSDZ allows no list
//   editing qualifier on an attribute statement; explicit `x.connect = ...` statements it reads): the
//   statement goes whole;
// - layer metadata that plug-ins declare (usdRender's `renderSettingsPrimPath`; TinyUSDZ knows a fixed
//   list of layer metadata): the line goes.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { loadTinyUsdz } from './tinyusdz_module.mjs';

const kMaxFileBytes = 256 * 1024 * 1024;  // the largest file the tests write is far below this
const kMissingTypes = ['uchar', 'timecode', 'point3h', 'point3d', 'normal3h', 'normal3d', 'vector3h', 'color3h',
                       'color4h', 'frame4d', 'texCoord2h', 'texCoord2d', 'texCoord3h', 'texCoord3f', 'texCoord3d'];
const kUnknownTypes = new RegExp(
    `^\\s*(?:(?:custom|uniform|varying|config)\\s+)*(?:${kMissingTypes.join('|')})(?:\\[\\])?\\s`);
// Time samples TinyUSDZ cannot read: bool and vector3d ones, and int2/int3/int4 array ones.
const kSampledGap = /^\s*(?:(?:custom|uniform|varying|config)\s+)*(?:(?:bool|vector3d)(?:\[\])?|int[234]\[\])\s+[\w:]+\.timeSamples\b/;
const kAttribute = /^\s*(?:(?:custom|uniform|varying|config)\s+)*[A-Za-z]\w*(?:\[\])?\s+[A-Za-z_][\w:.]*\s*=/;
const kInt64 = /^\s*(?:(?:custom|uniform|varying|config)\s+)*int64(?:\[\])?\s/;
const kNegative = /(?:^|[^\w.])-\d/;
const kNonFinite = /(?:^|[^\w.])-?(?:inf|nan)(?![\w.])/;
const kListEditedConnection =
    /^\s*(?:delete|add|prepend|append|reorder)\s+(?:(?:custom|uniform|varying|config)\s+)*[A-Za-z]\w*(?:\[\])?\s+[\w:]+\.connect\s*=/;
const kPluginLayerMetadata = /^\s*renderSettingsPrimPath\s*=/;
const kLayerOffset = /(@[^@]*@(?:<[^>]*>)?)\s*\(\s*(?:offset|scale)\s*=[^)]*\)/g;

function usage(message) {
    console.error(`check_usda: ${message}`);
    process.exit(2);
}

function parseArgs(argv) {
    let minFiles = 1;
    const inputs = [];
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === '--min-files') {
            if (i + 1 >= argv.length || !/^\d+$/.test(argv[i + 1])) usage('--min-files needs a count');
            minFiles = Number(argv[++i]);
        } else {
            inputs.push(argv[i]);
        }
    }
    if (inputs.length === 0) usage('no file or folder given');
    return { minFiles, inputs };
}

function listFiles(inputs) {
    const files = [];
    for (const input of inputs) {
        let stat;
        try {
            stat = fs.statSync(input);
        } catch (e) {
            usage(`cannot read '${input}': ${e.code ?? e.message}`);
        }
        if (stat.isDirectory()) {
            for (const name of fs.readdirSync(input).sort()) {
                if (name.endsWith('.usda')) files.push(path.join(input, name));
            }
        } else {
            files.push(input);
        }
    }
    return files;
}

// A line's code: quoted strings (single, double and triple quotes, with backslash escapes) emptied and a
// '#' comment dropped, so brackets and words inside them do not count.
function codeOf(line) {
    let code = '';
    for (let i = 0; i < line.length; ++i) {
        const c = line[i];
        if (c === '"' || c === "'") {
            const close = line.startsWith(c.repeat(3), i) ? c.repeat(3) : c;
            i += close.length;
            while (i < line.length && !line.startsWith(close, i)) i += line[i] === '\\' ? 2 : 1;
            i += close.length - 1;
            code += '""';
        } else if (c === '#') {
            break;
        } else {
            code += c;
        }
    }
    return code;
}

function depthChange(code) {
    let depth = 0;
    for (const c of code) {
        if (c === '(' || c === '[' || c === '{') ++depth;
        else if (c === ')' || c === ']' || c === '}') --depth;
    }
    return depth;
}

// The statement starting at line i: an attribute statement's lines run on while it has open brackets;
// any other line (a prim's own line, its braces) stands alone.
function statementAt(lines, i) {
    const statement = [lines[i]];
    if (!kAttribute.test(codeOf(lines[i]))) return statement;
    let depth = depthChange(codeOf(lines[i]));
    while (depth > 0 && i + statement.length < lines.length) {
        const line = lines[i + statement.length];
        statement.push(line);
        depth += depthChange(codeOf(line));
    }
    return statement;
}

// Which gap of TinyUSDZ takes a whole statement out, if any.
function statementGap(statement) {
    const first = codeOf(statement[0]);
    if (kUnknownTypes.test(first)) return 'missing type';
    if (kSampledGap.test(first)) return 'time samples';
    if (kInt64.test(first) && statement.some((line) => kNegative.test(codeOf(line)))) return 'negative int64';
    if (kNonFinite.test(first)) return 'inf/nan';
    if (kListEditedConnection.test(first)) return 'connection list edit';
    if (kPluginLayerMetadata.test(first)) return 'plug-in layer metadata';
    return null;
}

// The copy TinyUSDZ reads, and how many lines each of its gaps took out.
export function adaptForTinyUsdz(text) {
    const lines = text.split('\n');
    // The first line is the file's cookie, where '#' starts no comment.
    const kept = [lines[0]];
    const removed = { 'missing type': 0, 'time samples': 0, 'negative int64': 0, 'inf/nan': 0, 'layer offset': 0,
                      'connection list edit': 0, 'plug-in layer metadata': 0 };
    for (let i = 1; i < lines.length;) {
        const statement = statementAt(lines, i);
        i += statement.length;
        const gap = statementGap(statement);
        if (gap) {
            removed[gap] += statement.length;
            continue;
        }
        for (const line of statement) {
            const code = codeOf(line);
            if (kNonFinite.test(code)) {
                ++removed['inf/nan'];
                continue;
            }
            const adapted = /\b(?:payload|references)\b/.test(code) ? line.replace(kLayerOffset, '$1') : line;
            if (adapted !== line) ++removed['layer offset'];
            kept.push(adapted);
        }
    }
    return { text: kept.join('\n'), removed };
}

async function main() {
    const { minFiles, inputs } = parseArgs(process.argv.slice(2));
    const files = listFiles(inputs);
    const tinyusdz = await loadTinyUsdz(usage);
    let failed = 0;
    for (const file of files) {
        const size = fs.statSync(file).size;
        if (size > kMaxFileBytes) {
            console.error(`FAIL ${file}: ${size} bytes, more than the checker reads`);
            ++failed;
            continue;
        }
        const { text, removed } = adaptForTinyUsdz(fs.readFileSync(file, 'utf8'));
        const reader = new tinyusdz.TinyUSDZLoaderNative();
        const ok = reader.loadAsLayerFromBinary(new TextEncoder().encode(text), path.basename(file));
        const gaps = Object.entries(removed).filter(([, n]) => n > 0).map(([gap, n]) => `${gap}: ${n}`);
        const note = gaps.length ? ` (lines adapted for TinyUSDZ's gaps, ${gaps.join(', ')})` : '';
        if (ok) {
            console.log(`ok   ${file}${note}`);
        } else {
            console.error(`FAIL ${file}${note}:\n${reader.error()}`);
            ++failed;
        }
        reader.delete?.();
    }
    if (files.length < minFiles) {
        console.error(`check_usda: ${files.length} usda files found, expected at least ${minFiles}`);
        process.exit(1);
    }
    console.log(`check_usda: ${files.length - failed} of ${files.length} files parsed`);
    process.exit(failed ? 1 : 0);
}

// Run as a program, not when another tool imports adaptForTinyUsdz.
if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
    main().catch((e) => {
        console.error(`check_usda: ${e.stack ?? e}`);
        process.exit(2);
    });
}
