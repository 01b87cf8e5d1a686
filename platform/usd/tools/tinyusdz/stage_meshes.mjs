// Opens a usda file with TinyUSDZ's stage loader (an independent USD implementation, its wasm build:
// `loadFromBinary`, which composes the stage and converts it for rendering) and prints the meshes it
// gives as one JSON object on standard output, for tests that compare their own meshes with it.
//
//   node stage_meshes.mjs [--adapt] <file.usda>
//
//   {"meshes": [{"path": "/a/m", "points": [x, y, z, ...], "faceVertexCounts": [...],
//                "faceVertexIndices": [...], "localMatrix": [16 numbers, USD's rows in order,
//                translation in the last],
//                "globalMatrix": [...]}, ...]}
//
// With --adapt the file is first adapted for TinyUSDZ's gaps as check_usda.mjs adapts it. Points are
// the float values exactly (each printed as the double that holds it). What the loader does, found by
// trying it on small meshes (TinyUSDZ 0.9.0-rc10), and what a comparison must allow for:
// - it triangulates: a face of three or four vertices becomes the fan (v0, v1, v2), (v0, v2, v3), in
//   face order, over the same points, which it neither reorders nor splits (faceVarying primvars
//   included); faces of five or more vertices are not reliable: left whole in a mesh of only such
//   faces (refused here: the tool gives triangles or nothing), and dropped from a mesh that also has
//   smaller faces (which a comparison with the fan of the mesh's own faces shows);
// - points come from the default value, or without one from the earliest time sample;
// - the matrices are the mesh prim's own transform and its transform to the world.
// Exit status: 0 when the stage loaded; 1 when it did not or a mesh has a face the loader does not
// triangulate reliably; 2 on a usage or set-up error.
import fs from 'node:fs';
import path from 'node:path';

import { adaptForTinyUsdz } from './check_usda.mjs';
import { loadTinyUsdz } from './tinyusdz_module.mjs';

const kMaxFileBytes = 256 * 1024 * 1024;

function usage(message) {
    console.error(`stage_meshes: ${message}`);
    process.exit(2);
}

function fail(message) {
    console.error(`stage_meshes: ${message}`);
    process.exit(1);
}

// The loader's typed arrays (or embind vectors) as plain arrays.
function plain(values) {
    if (values === undefined || values === null) return [];
    if (typeof values.length === 'number') return Array.from(values);
    if (typeof values.size === 'function') {
        const out = [];
        for (let i = 0; i < values.size(); ++i) out.push(values.get(i));
        return out;
    }
    return [];
}

// The mesh nodes of the loader's node tree, by mesh id: their prim path and matrices.
function meshNodes(reader) {
    const nodes = new Map();
    const visit = (node) => {
        if (node.nodeType === 'mesh' && node.contentId >= 0)
            nodes.set(node.contentId, { path: node.absPath, local: plain(node.localMatrix), global: plain(node.globalMatrix) });
        for (const child of plain(node.children)) visit(child);
    };
    for (let i = 0; i < reader.numRootNodes(); ++i) visit(reader.getRootNode(i));
    return nodes;
}

async function main() {
    const args = process.argv.slice(2);
    const adapt = args[0] === '--adapt';
    if (adapt) args.shift();
    if (args.length !== 1) usage('expected [--adapt] <file.usda>');
    const file = args[0];
    let size;
    try {
        size = fs.statSync(file).size;
    } catch (e) {
        usage(`cannot read '${file}': ${e.code ?? e.message}`);
    }
    if (size > kMaxFileBytes) fail(`${file}: ${size} bytes, more than this reads`);
    let text = fs.readFileSync(file, 'utf8');
    if (adapt) text = adaptForTinyUsdz(text).text;
    const tinyusdz = await loadTinyUsdz(usage);
    const reader = new tinyusdz.TinyUSDZLoaderNative();
    if (!reader.loadFromBinary(new TextEncoder().encode(text), path.basename(file)))
        fail(`TinyUSDZ's stage loader cannot read ${file}: ${reader.error()}`);
    const nodes = meshNodes(reader);
    const meshes = [];
    for (let i = 0; i < reader.numMeshes(); ++i) {
        const mesh = reader.getMesh(i);
        const counts = plain(mesh.faceVertexCounts);
        const indices = plain(mesh.faceVertexIndices);
        const node = nodes.get(i) ?? { path: mesh.absPath, local: [], global: [] };
        const sum = counts.reduce((a, b) => a + b, 0);
        if (counts.some((c) => c !== 3) || sum !== indices.length)
            fail(`${node.path}: the loader left faces of ${[...new Set(counts)].join(', ')} vertices; ` +
                 'it triangulates only faces of three or four');
        meshes.push({ path: node.path ?? mesh.absPath, points: plain(mesh.points), faceVertexCounts: counts,
                      faceVertexIndices: indices, localMatrix: node.local, globalMatrix: node.global });
    }
    process.stdout.write(JSON.stringify({ meshes }) + '\n');
}

main().catch((e) => usage(e.stack ?? String(e)));
