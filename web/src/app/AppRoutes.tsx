// The route table: which view the content area shows for each path, inside the boundary that
// keeps a failing view from blanking the window.
import { Navigate, Route, Routes } from 'react-router';
import { ChannelsView } from '../views/channels/ChannelsView';
import { DevicesView } from '../views/devices/DevicesView';
import { ExecuteView } from '../views/exec/ExecuteView';
import { MeshView } from '../views/mesh/MeshView';
import { SettingsView } from '../views/settings/SettingsView';
import { TransferView } from '../views/transfer/TransferView';
import { ViewErrorBoundary } from './ViewErrorBoundary';

// No catch-all: a path outside the table leaves the content area empty.
export function AppRoutes() {
  return (
    <ViewErrorBoundary>
      <Routes>
        <Route path="/" element={<Navigate to="/devices" replace />} />
        <Route path="/devices" element={<DevicesView />} />
        <Route path="/transfer" element={<TransferView />} />
        <Route path="/mesh" element={<MeshView />} />
        <Route path="/channels" element={<ChannelsView />} />
        <Route path="/exec" element={<ExecuteView />} />
        <Route path="/settings" element={<SettingsView />} />
      </Routes>
    </ViewErrorBoundary>
  );
}
