// Where files are gathered for sending: dropped on the zone or chosen in the file picker.
import { useRef, useState, type ChangeEvent, type CSSProperties, type DragEvent } from 'react';
import { formatSize } from '../../lib/formatSize';
import { oneLine } from '../../lib/layoutStyles';
import { FileIcon, UploadIcon } from './icons';

const styles = {
  zone: {
    border: '2px dashed var(--border)', borderRadius: 12, padding: '40px 24px', cursor: 'pointer',
    transition: 'all 200ms ease', background: 'var(--bg-surface)', marginBottom: 16, minHeight: 160,
    display: 'flex', alignItems: 'center', justifyContent: 'center',
  },
  zoneDragging: {
    border: '2px dashed var(--accent)', background: 'var(--accent-dim)', boxShadow: '0 0 0 4px var(--accent-glow)',
  },
  zoneWithFiles: { padding: '20px 24px', cursor: 'default', alignItems: 'stretch' },
  prompt: { display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 8, pointerEvents: 'none' },
  promptIcon: { color: 'var(--text-muted)', marginBottom: 4 },
  promptTitle: { fontSize: 15, fontWeight: 600, color: 'var(--text-secondary)' },
  promptHint: { fontSize: 12, color: 'var(--text-muted)' },
  list: { width: '100%', display: 'flex', flexDirection: 'column', gap: 8 },
  row: {
    display: 'flex', alignItems: 'center', gap: 10, background: 'var(--bg-base)', borderRadius: 8,
    padding: '8px 12px', border: '1px solid var(--border)',
  },
  name: {
    flex: 1, fontSize: 13, color: 'var(--text-primary)', ...oneLine,
  },
  size: { fontSize: 11, color: 'var(--text-muted)', fontFamily: 'var(--font-mono)', flexShrink: 0 },
  remove: {
    background: 'transparent', border: 'none', color: 'var(--text-muted)', cursor: 'pointer', fontSize: 16,
    lineHeight: 1, padding: '0 2px', flexShrink: 0, transition: 'color 120ms ease',
  },
  addMore: {
    background: 'transparent', border: '1px dashed var(--border)', borderRadius: 8, color: 'var(--text-muted)',
    cursor: 'pointer', fontSize: 12, padding: '6px 12px', transition: 'all 120ms ease', alignSelf: 'flex-start',
  },
} satisfies Record<string, CSSProperties>;

export interface DropZoneProps {
  files: File[];
  onAdd: (files: File[]) => void;
  onRemove: (index: number) => void;
}

export function DropZone({ files, onAdd, onRemove }: DropZoneProps) {
  const [dragActive, setDragActive] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const hasFiles = files.length > 0;
  const zoneStyle = {
    ...styles.zone,
    ...(dragActive ? styles.zoneDragging : {}),
    ...(hasFiles ? styles.zoneWithFiles : {}),
  };

  const openPicker = () => input.current?.click();
  const onDragOver = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragActive(true);
  };
  const onDragLeave = (event: DragEvent<HTMLDivElement>) => {
    // Moving between the zone's own children fires leave events too; only leaving the zone counts.
    const next = event.relatedTarget;
    if (next instanceof Node && event.currentTarget.contains(next)) return;
    setDragActive(false);
  };
  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragActive(false);
    const dropped = Array.from(event.dataTransfer?.files ?? []);
    if (dropped.length > 0) onAdd(dropped);
  };
  const onChoose = (event: ChangeEvent<HTMLInputElement>) => {
    const chosen = Array.from(event.target.files ?? []);
    // Cleared so that choosing the very same files again still reports a change.
    event.target.value = '';
    if (chosen.length > 0) onAdd(chosen);
  };

  return (
    <div style={zoneStyle} onClick={openPicker} onDragOver={onDragOver} onDragEnter={onDragOver}
      onDragLeave={onDragLeave} onDrop={onDrop} data-testid="drop-zone">
      <input id="file-input" type="file" multiple hidden ref={input} onChange={onChoose}
        onClick={(event) => event.stopPropagation()} />
      {!hasFiles && (
        <div style={styles.prompt}>
          <UploadIcon style={styles.promptIcon} />
          <div style={styles.promptTitle}>Drop files here to send</div>
          <div style={styles.promptHint}>or click to browse</div>
        </div>
      )}
      {hasFiles && (
        <div style={styles.list} onClick={(event) => event.stopPropagation()}>
          {files.map((file, index) => (
            <div key={index} style={styles.row}>
              <FileIcon color="var(--text-accent)" />
              <span style={styles.name}>{file.name}</span>
              <span style={styles.size}>{formatSize(file.size)}</span>
              <button type="button" style={styles.remove} title="Remove" onClick={() => onRemove(index)}>×</button>
            </div>
          ))}
          <button type="button" style={styles.addMore} onClick={openPicker}>+ Add more</button>
        </div>
      )}
    </div>
  );
}
