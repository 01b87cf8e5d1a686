// Loads TinyUSDZ's wasm build into Node for the usda tools here. `usage` reports a set-up error
// (the package not installed) and does not return.
import fs from 'node:fs';
import path from 'node:path';

export async function loadTinyUsdz(usage) {
    const here = path.dirname(new URL(import.meta.url).pathname);
    const moduleDir = path.join(here, 'node_modules', 'tinyusdz');
    if (!fs.existsSync(path.join(moduleDir, 'tinyusdz.wasm')))
        usage(`TinyUSDZ is not installed in ${moduleDir}; run scripts/install-deps.sh`);
    // The package is built for browsers only: its start-up refuses a Node process it recognises. A
    // process that calls itself a renderer with a window object passes for one, and the wasm binary is
    // handed over directly since the browser path would fetch it from a URL.
    globalThis.window ??= globalThis;
    process.type = 'renderer';
    const init = (await import(path.join(moduleDir, 'tinyusdz.js'))).default;
    return init({ wasmBinary: fs.readFileSync(path.join(moduleDir, 'tinyusdz.wasm')) });
}
