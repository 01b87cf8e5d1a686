// Composes a usda layer with TinyUSDZ (an independent USD implementation, its wasm build) and
// writes the composed layer as usda text on standard output, for tests that compare their own
// composition with it.
//
//   node compose_usda.mjs [--adapt] sublayers|payload <layer.usda>
//
// With --adapt the layer is first adapted for TinyUSDZ's gaps as check_usda.mjs adapts it (value
// types it lacks and the other statements it cannot read are left out), so that the rest is compared.
// `sublayers` composes the layer's subLayers, `payload` its payloads. Every asset the layer names
// is looked up relative to the layer's folder (at most one level of arcs, as the tests write them).
// With `payload`, the asset paths TinyUSDZ finds are printed first, one a line after "payload: ".
// Exit status: 0 when TinyUSDZ read and composed the layer; 1 when it could not; 2 on a usage or
// set-up error.
import fs from 'node:fs';
import path from 'node:path';

import { adaptForTinyUsdz } from './check_usda.mjs';
import { loadTinyUsdz } from './tinyusdz_module.mjs';

const kMaxFileBytes = 64 * 1024 * 1024;

function usage(message) {
    console.error(`compose_usda: ${message}`);
    process.exit(2);
}

function readSmall(file) {
    const size = fs.statSync(file).size;
    if (size > kMaxFileBytes) usage(`${file}: ${size} bytes, more than this reads`);
    return fs.readFileSync(file);
}

async function main() {
    const args = process.argv.slice(2);
    const adapt = args[0] === '--adapt';
    if (adapt) args.shift();
    const [mode, file] = args;
    if (!['sublayers', 'payload'].includes(mode) || !file) usage('expected [--adapt] sublayers|payload <layer.usda>');
    const tinyusdz = await loadTinyUsdz(usage);
    const reader = new tinyusdz.TinyUSDZLoaderNative();
    let layer = readSmall(file);
    if (adapt) layer = new TextEncoder().encode(adaptForTinyUsdz(layer.toString('utf8')).text);
    if (!reader.loadAsLayerFromBinary(layer, path.basename(file))) {
        console.error(`compose_usda: TinyUSDZ cannot read ${file}: ${reader.error()}`);
        process.exit(1);
    }
    const assets = mode === 'sublayers' ? reader.extractSublayerAssetPaths() : reader.extractPayloadAssetPaths();
    const names = [];
    for (let i = 0; i < assets.length; ++i) names.push(assets[i] ?? assets.get?.(i));
    for (const name of names) {
        const target = path.resolve(path.dirname(file), name);
        if (!fs.existsSync(target)) {
            console.error(`compose_usda: ${file} names ${name}, which is not there`);
            process.exit(1);
        }
        reader.setAsset(name, readSmall(target));
        if (mode === 'payload') console.log(`payload: ${name}`);
    }
    const composed = mode === 'sublayers' ? reader.composeSublayers() : reader.composePayload();
    if (!composed) {
        console.error(`compose_usda: TinyUSDZ cannot compose ${file}: ${reader.error()}`);
        process.exit(1);
    }
    process.stdout.write(reader.layerToString());
}

main().catch((e) => usage(e.stack ?? String(e)));
