// Keeps a view that fails while rendering from blanking the window; following a link again, to
// another view or to the same one, gives the view a fresh try.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { useLocation } from 'react-router';

interface BoundaryProps {
  /** Changes with every navigation, a link to the current path included. */
  resetKey: string;
  children: ReactNode;
}

class Boundary extends Component<BoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('view failed to render', error, info.componentStack);
  }

  componentDidUpdate(prev: BoundaryProps): void {
    if (this.state.failed && prev.resetKey !== this.props.resetKey) this.setState({ failed: false });
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="empty-state" role="alert">
        <h3>This page could not be shown</h3>
        <p>Something went wrong while drawing it. Choose a page in the sidebar to go on.</p>
      </div>
    );
  }
}

/** The router gives every navigation a new location key, also a link that leads to the current path. */
export function ViewErrorBoundary({ children }: { children: ReactNode }) {
  const { key } = useLocation();
  return <Boundary resetKey={key}>{children}</Boundary>;
}
