import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Link, MemoryRouter, Route, Routes } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { ViewErrorBoundary } from './ViewErrorBoundary';

// Fails while `broken.now` is set, as a view does on one bad record until good data comes.
const broken = { now: true };
function Flaky() {
  if (broken.now) throw new Error('boom');
  return <p>flaky view</p>;
}

function Content() {
  return (
    <>
      <Link to="/flaky">again</Link>
      <Link to="/fine">go</Link>
      <ViewErrorBoundary>
        <Routes>
          <Route path="/flaky" element={<Flaky />} />
          <Route path="/fine" element={<p>fine view</p>} />
        </Routes>
      </ViewErrorBoundary>
    </>
  );
}

describe('ViewErrorBoundary', () => {
  it.each([
    ['the next route', 'go', 'fine view'],
    ['a link to the same route', 'again', 'flaky view'],
  ])('shows a message in place of a failing view and gives it a fresh try on %s', async (_name, link, shown) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    broken.now = true;
    render(
      <MemoryRouter initialEntries={['/flaky']}>
        <Content />
      </MemoryRouter>,
    );
    expect(screen.getByRole('alert')).toHaveTextContent('This page could not be shown');
    broken.now = false;
    await userEvent.click(screen.getByText(link));
    expect(screen.getByText(shown)).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });
});
