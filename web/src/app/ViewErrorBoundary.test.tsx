import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Link, MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { ViewErrorBoundary } from './ViewErrorBoundary';

function Broken(): never {
  throw new Error('boom');
}

function Content() {
  const { pathname } = useLocation();
  return (
    <>
      <Link to="/fine">go</Link>
      <ViewErrorBoundary resetKey={pathname}>
        <Routes>
          <Route path="/broken" element={<Broken />} />
          <Route path="/fine" element={<p>fine view</p>} />
        </Routes>
      </ViewErrorBoundary>
    </>
  );
}

describe('ViewErrorBoundary', () => {
  it('shows a message in place of a failing view and recovers on the next route', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(
      <MemoryRouter initialEntries={['/broken']}>
        <Content />
      </MemoryRouter>,
    );
    expect(screen.getByRole('alert')).toHaveTextContent('This page could not be shown');
    await userEvent.click(screen.getByText('go'));
    expect(screen.getByText('fine view')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });
});
