// The application root: the router, the screen's frame, the status poll and the one start of the event socket.
import { useEffect, useRef, type CSSProperties } from 'react';
import { BrowserRouter } from 'react-router';
import { usePoll } from '../lib/usePoll';
import { useAgentStore } from '../stores/agentStore';
import { AppRoutes } from './AppRoutes';
import { Header } from './Header';
import { Sidebar } from './Sidebar';

const STATUS_POLL_MS = 5000;

const styles = {
  root: {
    display: 'flex',
    height: '100vh',
    width: '100vw',
    background: 'var(--bg-base)',
    color: 'var(--text-primary)',
    overflow: 'hidden',
  },
  // The web view ends a layout that starts inside a box with a fixed width and height that clips
  // its content. Without such a box around the views, a box that changes in a view (a glow, a new
  // row, a changed text) lays out the whole frame again, and the web view then repaints the window
  // from that box down to its bottom edge across its full width. The column's size stays the one
  // the row gives it: its width grows from 0 by the flex, its height is the row's.
  main: {
    flex: 1, display: 'flex', flexDirection: 'column', overflow: 'hidden', minWidth: 0, width: 0, height: '100vh',
  },
  content: { flex: 1, overflow: 'auto', padding: 24 },
} satisfies Record<string, CSSProperties>;

function Shell() {
  const fetchStatus = useAgentStore((s) => s.fetchStatus);
  const connectWS = useAgentStore((s) => s.connectWS);
  const socketStarted = useRef(false);

  // Declared before the socket start so the first status read goes out first.
  usePoll(fetchStatus, STATUS_POLL_MS);
  useEffect(() => {
    // Strict mode replays effects in development; one socket for the page's life is enough.
    if (socketStarted.current) return;
    socketStarted.current = true;
    connectWS();
  }, [connectWS]);

  return (
    <div style={styles.root}>
      <Sidebar />
      <div style={styles.main}>
        <Header />
        <main style={styles.content}>
          <AppRoutes />
        </main>
      </div>
    </div>
  );
}

export function App() {
  return (
    <BrowserRouter>
      <Shell />
    </BrowserRouter>
  );
}
