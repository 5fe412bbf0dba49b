// Keeps a view that fails while rendering from blanking the window; a route change gives the view a fresh try.
import { Component, type ErrorInfo, type ReactNode } from 'react';

interface Props {
  /** The current path: when it changes after a failure, the content is rendered again. */
  resetKey: string;
  children: ReactNode;
}

export class ViewErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('view failed to render', error, info.componentStack);
  }

  componentDidUpdate(prev: Props): void {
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
