// An asset's label: a QR code carrying the label's plain text (level M, no
// margin), drawn with whole pixels per module and shown at the label's size,
// in the list's label dialog and inside the edit form, and printed.

import { useEffect, useId, useState } from 'react';
import QRCode from 'qrcode';
import type { Asset } from '../model';
import { todayIso } from '../reports/schedule';
import { labelText } from '../wip/wipPage';

export function QrCode({ text, size, alt }: { text: string; size: number; alt: string }) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    QRCode.toDataURL(text, { errorCorrectionLevel: 'M', margin: 0, scale: 8 }).then(
      (made) => live && setUrl(made),
      () => live && setUrl(null),
    );
    return () => {
      live = false;
    };
  }, [text, size]);
  return url === null ? null : <img className="qr-code" src={url} width={size} height={size} alt={alt} />;
}

export const scanSentence = 'Scan to read asset details in plain text.';

/** The label inside the edit form. */
export function InlineAssetLabel({ asset }: { asset: Asset }) {
  return (
    <figure className="asset-label inline">
      <QrCode text={labelText(asset, todayIso())} size={96} alt={`QR label for ${asset.code}`} />
      <figcaption>{scanSentence}</figcaption>
    </figure>
  );
}

export function AssetLabelDialog({ asset, onClose }: { asset: Asset; onClose: () => void }) {
  const id = useId();
  const text = labelText(asset, todayIso());
  const print = () => {
    document.body.classList.add('printing-asset-label');
    const done = () => {
      document.body.classList.remove('printing-asset-label');
      window.removeEventListener('afterprint', done);
    };
    window.addEventListener('afterprint', done);
    window.print();
  };
  return (
    <div className="modal-backdrop" onClick={(event) => event.target === event.currentTarget && onClose()}>
      <div className="modal asset-label-dialog" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Asset Label</h2>
        <p className="asset-code">{asset.code}</p>
        <QrCode text={text} size={128} alt={`QR label for ${asset.code}`} />
        <p>{asset.name}</p>
        <p className="hint">{scanSentence}</p>
        <div className="printed-label">
          <QrCode text={text} size={120} alt="" />
          <p>{asset.code}</p>
          <p>{asset.name}</p>
        </div>
        <div className="modal-actions">
          <button type="button" onClick={onClose}>
            Close
          </button>
          <button type="button" className="primary" onClick={print}>
            Print Label
          </button>
        </div>
      </div>
    </div>
  );
}
