export { Loader, loaderFrames, ditherRanks, type LoaderProps } from './Loader';
export { createLoaderRotation, createRotation, nextRotationIndex, loaderRotation, loaderVariantFor, nextLoaderIndex, type LoaderStorage, type LoaderVariant, type RotatingLoaderVariant } from './rotation';
export { morphPath, morphPoints, morphReach, morphSequence, type MorphShape } from './morph';
