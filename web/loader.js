// Loads the game: veerbird.wasm (compiled while it arrives) and veerbird.data (the media and the
// fonts) with the bytes received shown, then veerbird.js, which runs the game. Every failure on
// the way becomes the page's message for it (page.js). The build writes veerbird-files.js with
// the files' sizes (veerbirdBuild), which the progress bar counts against: bytes arrive
// decompressed, and a server that compresses them sends no length the page can use.
'use strict';

(() => {
  const page = veerbirdPage;
  if (location.protocol === 'file:') return page.fail('file');
  if (typeof WebAssembly !== 'object' || typeof WebGL2RenderingContext !== 'function')
    return page.fail('webgl');

  const sizes = (self.veerbirdBuild || { files: {} }).files;
  const names = ['veerbird.wasm', 'veerbird.data'];
  const received = { 'veerbird.wasm': 0, 'veerbird.data': 0 };
  const total = names.reduce((sum, name) => sum + (sizes[name] || 0), 0);
  const showProgress = () =>
    page.setProgress(received['veerbird.wasm'] + received['veerbird.data'], total);

  class LoadError extends Error {
    constructor(kind, file) {
      super(kind + ': ' + file);
      this.kind = kind;
      this.file = file;
    }
  }

  // The file's body as a stream that counts what arrives; a missing file or a failed download
  // as a LoadError.
  async function open(name) {
    let response;
    try {
      response = await fetch(name);
    } catch (error) {
      throw new LoadError('network', name);
    }
    if (!response.ok) throw new LoadError(response.status === 404 ? 'missing' : 'network', name);
    const reader = response.body.getReader();
    return new ReadableStream({
      async pull(controller) {
        let chunk;
        try {
          chunk = await reader.read();
        } catch (error) {
          controller.error(new LoadError('network', name));
          return;
        }
        if (chunk.done) return controller.close();
        received[name] += chunk.value.length;
        showProgress();
        controller.enqueue(chunk.value);
      },
    });
  }

  // Compiled as it arrives. A file shorter or longer than the build made it is damaged, whatever
  // the compiler says.
  async function compileWasm() {
    const name = 'veerbird.wasm';
    const stream = await open(name);
    const response = new Response(stream, { headers: { 'Content-Type': 'application/wasm' } });
    let module;
    try {
      module = WebAssembly.compileStreaming
          ? await WebAssembly.compileStreaming(response)
          : await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      if (error instanceof LoadError) throw error;
      throw new LoadError('damaged', name);
    }
    if (sizes[name] && received[name] !== sizes[name]) throw new LoadError('damaged', name);
    return module;
  }

  async function readData() {
    const name = 'veerbird.data';
    const buffer = await new Response(await open(name)).arrayBuffer();
    if (sizes[name] && buffer.byteLength !== sizes[name]) throw new LoadError('damaged', name);
    return buffer;
  }

  function runGame(module, data) {
    performance.mark('veerbird-files');
    page.starting();
    // The data package and the compiled module, handed to veerbird.js instead of its own
    // downloads.
    Module.getPreloadedPackage = () => data;
    Module.instantiateWasm = (imports, done) => {
      // A module that compiled is whole: what fails now is mostly the memory it asks for.
      WebAssembly.instantiate(module, imports)
          .then(instance => done(instance, module),
                error => error instanceof RangeError ? page.fail('memory')
                                                     : page.fail('damaged', 'veerbird.wasm'));
      return {};
    };
    const script = document.createElement('script');
    script.src = 'veerbird.js';
    script.onerror = () => page.fail('missing', 'veerbird.js');
    document.body.appendChild(script);
  }

  // The game's WebGL 2 context, made while the files arrive, as the browser takes a while to
  // set one up: the game's own request (platform/gl/web_context.cpp) then gets this one, so the
  // attributes are the game's.
  function makeContext() {
    const canvas = document.getElementById('canvas');
    return canvas.getContext('webgl2', {
      alpha: false, depth: true, stencil: true, antialias: false, premultipliedAlpha: false,
      preserveDrawingBuffer: false, powerPreference: 'default',
      failIfMajorPerformanceCaveat: false,
    });
  }

  showProgress();
  const loads = [compileWasm(), readData()];
  if (!makeContext()) {
    loads.forEach(load => load.catch(() => {}));
    return page.fail('webgl');
  }
  Promise.all(loads)
      .then(([module, data]) => runGame(module, data))
      .catch(error => {
        if (error instanceof LoadError) return page.fail(error.kind, error.file);
        console.error(error);
        page.fail('stopped');
      });
})();
