// One polling hook for every view: start a read now, then every `intervalMs`, stop on unmount.
import { useEffect } from 'react';

export function usePoll(read: () => unknown, intervalMs: number): void {
  useEffect(() => {
    void read();
    const timer = setInterval(() => void read(), intervalMs);
    return () => clearInterval(timer);
  }, [read, intervalMs]);
}
