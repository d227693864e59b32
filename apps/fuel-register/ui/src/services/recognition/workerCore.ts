// The recognition worker's message handling, apart from the runtime it runs
// on: the model loads once per worker (its first outcome is kept), cancelled
// calls stop before their next crop and are never answered with results.

import {
  buildInputTensor,
  checkOutputShape,
  classMap,
  greedyDecode,
  allowedMask,
  labelsOf,
  ctcLogLikelihood,
  scoreLexicon,
  toLogProbabilities,
  type CharClass,
  type LexiconEntry,
  type ScoredEntry,
} from './ctc';
import { CHARACTERS_URL, CHARACTER_COUNT, MODEL_SHA256, MODEL_URL } from './modelAssets';

export const ERR_RESOURCES = 'The bundled local handwriting model resources could not be loaded.';
export const ERR_INTEGRITY = 'The bundled handwriting model failed its integrity check.';
export const ERR_CHARACTERS = 'The bundled handwriting character map is invalid.';
export const ERR_NO_OUTPUT = 'The handwriting model returned no output.';
export const ERR_WORKER_CANCELLED = 'Recognition was cancelled.';
export const ERR_WORKER_FAILED = 'Local handwriting recognition failed.';

export interface WorkerCrop {
  key: string;
  charClass: CharClass;
  width: number;
  height: number;
  rgba: ArrayBuffer;
  lexicon?: LexiconEntry[];
}

export type WorkerRequest = { id: number; type: 'recognize'; crops: WorkerCrop[] } | { id: number; type: 'cancel' };

export interface Reading {
  key: string;
  rawText: string;
  modelConfidence: number;
  lexiconScores?: ScoredEntry[];
  greedyLogProb?: number;
}

export type WorkerReply =
  | { id: number; ok: true; results: Reading[]; modelLoadMs: number; inferenceMs: number }
  | { id: number; ok: false; error: string; cancelled: boolean };

export interface ModelOutput {
  dims: readonly number[];
  data: unknown;
}

/** The inference session the worker runs: one float32 1 × 3 × 48 × 320 input named x, its first output. */
export interface TextLineSession {
  run(input: Float32Array): Promise<ModelOutput | undefined>;
}

export interface WorkerRuntime {
  fetchBytes(url: string): Promise<ArrayBuffer>;
  sha256Hex(bytes: ArrayBuffer): Promise<string>;
  createSession(model: ArrayBuffer): Promise<TextLineSession>;
  now(): number;
}

class Cancelled extends Error {}

interface LoadedModel {
  session: TextLineSession;
  characters: string[];
  map: Map<string, number>;
  masks: Map<CharClass, Uint8Array>;
  loadMs: number;
}

export function createWorkerCore(runtime: WorkerRuntime, post: (reply: WorkerReply) => void) {
  let loading: Promise<LoadedModel> | null = null;
  let reportedLoad = false;
  const cancelled = new Set<number>();
  let queue: Promise<void> = Promise.resolve();

  const load = () => {
    loading ??= (async () => {
      const started = runtime.now();
      let modelBytes: ArrayBuffer;
      let characters: unknown;
      try {
        const [model, list] = await Promise.all([runtime.fetchBytes(MODEL_URL), runtime.fetchBytes(CHARACTERS_URL)]);
        modelBytes = model;
        characters = JSON.parse(new TextDecoder().decode(list));
      } catch {
        throw new Error(ERR_RESOURCES);
      }
      if ((await runtime.sha256Hex(modelBytes)) !== MODEL_SHA256) throw new Error(ERR_INTEGRITY);
      if (
        !Array.isArray(characters) || characters.length !== CHARACTER_COUNT ||
        !characters.every((c) => typeof c === 'string' && [...c].length <= 4)
      ) {
        throw new Error(ERR_CHARACTERS);
      }
      const session = await runtime.createSession(modelBytes);
      const list = characters as string[];
      return { session, characters: list, map: classMap(list), masks: new Map(), loadMs: Math.round(runtime.now() - started) };
    })();
    return loading;
  };

  async function recognise(id: number, crops: readonly WorkerCrop[]): Promise<WorkerReply> {
    const model = await load();
    const modelLoadMs = reportedLoad ? 0 : model.loadMs;
    reportedLoad = true;
    const started = runtime.now();
    const results: Reading[] = [];
    for (const crop of crops) {
      if (cancelled.has(id)) throw new Cancelled(ERR_WORKER_CANCELLED);
      const input = buildInputTensor(crop.width, crop.height, new Uint8Array(crop.rgba));
      const output = await model.session.run(input);
      if (!output) throw new Error(ERR_NO_OUTPUT);
      const { T, C } = checkOutputShape(output.dims, output.data, model.characters.length + 1);
      const data = output.data as Float32Array;
      let mask = model.masks.get(crop.charClass);
      if (!mask) model.masks.set(crop.charClass, (mask = allowedMask(model.characters, crop.charClass)));
      const reading: Reading = { key: crop.key, ...greedyDecode(data, T, C, model.characters, mask) };
      if (crop.lexicon?.length) {
        toLogProbabilities(data, T, C);
        reading.lexiconScores = scoreLexicon(data, T, C, crop.lexicon, model.map);
        const labels = labelsOf(reading.rawText, model.map);
        if (labels && labels.length <= 64) reading.greedyLogProb = ctcLogLikelihood(data, T, C, labels);
      }
      results.push(reading);
    }
    return { id, ok: true, results, modelLoadMs, inferenceMs: Math.round(runtime.now() - started) };
  }

  return function onMessage(message: WorkerRequest): Promise<void> {
    if (message.type === 'cancel') {
      cancelled.add(message.id);
      return Promise.resolve();
    }
    const { id, crops } = message;
    queue = queue.then(async () => {
      let reply: WorkerReply;
      try {
        reply = await recognise(id, crops);
      } catch (e) {
        reply = {
          id,
          ok: false,
          error: e instanceof Error ? e.message : ERR_WORKER_FAILED,
          cancelled: e instanceof Cancelled,
        };
      }
      if (!cancelled.has(id)) post(reply);
      cancelled.delete(id);
    });
    return queue;
  };
}
