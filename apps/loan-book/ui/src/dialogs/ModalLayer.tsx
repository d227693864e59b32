// The modal layer and its titled dialog are the suite's, shared by every page.
export { Dialog, ModalLayer, type DialogProps, type ModalLayerProps } from '@ledvik/ui-shared/modal';
