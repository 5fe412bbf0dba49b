// Six trivial routes over the page's four runtime dependencies, used the way the page uses them.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter, Navigate, NavLink, Route, Routes } from 'react-router';
import { create } from 'zustand';

const useCount = create((set) => ({ count: 0, bump: () => set((state) => ({ count: state.count + 1 })) }));

function View({ name }) {
  const count = useCount((state) => state.count);
  const bump = useCount((state) => state.bump);
  return <button onClick={bump}>{name} {count}</button>;
}

const ROUTES = ['devices', 'transfer', 'mesh', 'channels', 'exec', 'settings'];

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <BrowserRouter>
      <nav>{ROUTES.map((r) => <NavLink key={r} to={`/${r}`}>{r}</NavLink>)}</nav>
      <Routes>
        <Route path="/" element={<Navigate to="/devices" replace />} />
        {ROUTES.map((r) => <Route key={r} path={`/${r}`} element={<View name={r} />} />)}
      </Routes>
    </BrowserRouter>
  </StrictMode>,
);
