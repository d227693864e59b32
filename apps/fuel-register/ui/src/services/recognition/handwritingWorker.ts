// The background worker that reads cells: ONNX Runtime on its WebAssembly
// backend, one thread, its files served from the program's own assets.

import * as ort from 'onnxruntime-web/wasm';
import wasmUrl from 'ort-wasm-simd-threaded.wasm?url';
import loaderUrl from 'ort-wasm-simd-threaded.mjs?url';
import { createWorkerCore, type WorkerReply, type WorkerRequest } from './workerCore';

ort.env.wasm.numThreads = 1;
ort.env.wasm.proxy = false;
ort.env.wasm.wasmPaths = { wasm: wasmUrl, mjs: loaderUrl };

const scope = self as unknown as {
  postMessage(message: WorkerReply): void;
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
};

const onMessage = createWorkerCore(
  {
    async fetchBytes(url) {
      const response = await fetch(url, { cache: 'force-cache' });
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      return response.arrayBuffer();
    },
    async sha256Hex(bytes) {
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
    },
    async createSession(model) {
      const session = await ort.InferenceSession.create(new Uint8Array(model), {
        executionProviders: ['wasm'],
        graphOptimizationLevel: 'all',
      });
      return {
        async run(input) {
          const outputs = await session.run({ x: new ort.Tensor('float32', input, [1, 3, 48, 320]) });
          const first = outputs[session.outputNames[0]];
          return first ? { dims: first.dims, data: first.data } : undefined;
        },
      };
    },
    now: () => performance.now(),
  },
  (reply) => scope.postMessage(reply),
);

scope.onmessage = (event) => void onMessage(event.data);
