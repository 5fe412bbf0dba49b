// Boots the dashboard: the stores exist and are linked and the animation clock runs before the first render, then the shell mounts once.
import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { startAnimationClock } from './lib/animationClock';
import { linkChannelStore, linkTransferStore } from './stores/agentStore';
import { useChannelStore } from './stores/channelStore';
import './stores/deviceStore';
import './stores/meshStore';
import { useTransferStore } from './stores/transferStore';
import './styles/index.css';

linkChannelStore(() => useChannelStore.getState());
linkTransferStore(() => useTransferStore.getState());
startAnimationClock();

// The first render is synchronous, so its effects (the first status read, the socket, the redirect
// to the start page) start right after it instead of waiting for the first picture to be painted.
const root = createRoot(document.getElementById('root')!);
flushSync(() =>
  root.render(
    <StrictMode>
      <App />
    </StrictMode>,
  ),
);
