// The frame every line icon of the page is drawn in: a 24-unit square, stroked in the text colour.
import type { CSSProperties, ReactNode } from 'react';

export function LineIcon({ size, stroke = 2, style, children }: {
  size: number; stroke?: number; style?: CSSProperties; children: ReactNode;
}) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor"
      strokeWidth={stroke} strokeLinecap="round" strokeLinejoin="round" style={style} aria-hidden="true">
      {children}
    </svg>
  );
}
