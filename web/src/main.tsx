// Boots the dashboard into the page's root element.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <div>Lumenvale</div>
  </StrictMode>,
);
