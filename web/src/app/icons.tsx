// The shell's own line icons: the logo, one per navigation entry, and the external-link mark.
import { LineIcon } from '../lib/LineIcon';

export function LogoIcon() {
  return (
    <LineIcon size={20}>
      <circle cx="12" cy="12" r="10" />
      <circle cx="12" cy="12" r="4" fill="currentColor" stroke="none" />
      <path d="M12 2v4M12 18v4M2 12h4M18 12h4" />
    </LineIcon>
  );
}

export function DevicesIcon() {
  return (
    <LineIcon size={16}>
      <rect x="2" y="3" width="20" height="14" rx="2" />
      <path d="M12 17v4M8 21h8" />
    </LineIcon>
  );
}

export function TransferIcon() {
  return (
    <LineIcon size={16}>
      <polyline points="1 4 1 10 7 10" />
      <polyline points="23 20 23 14 17 14" />
      <path d="M18.36 5.64A9 9 0 0 0 3.51 9L1 10" />
      <path d="M5.64 18.36A9 9 0 0 0 20.49 15L23 14" />
    </LineIcon>
  );
}

export function MeshIcon() {
  return (
    <LineIcon size={16}>
      <circle cx="12" cy="5" r="2" />
      <circle cx="5" cy="19" r="2" />
      <circle cx="19" cy="19" r="2" />
      <path d="M12 7 5 17M12 7l7 10M5 19h14" />
    </LineIcon>
  );
}

export function ChannelsIcon() {
  return (
    <LineIcon size={16}>
      <path d="M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z" />
    </LineIcon>
  );
}

export function ExecuteIcon() {
  return (
    <LineIcon size={16}>
      <polyline points="4 17 10 11 4 5" />
      <path d="M12 19h8" />
    </LineIcon>
  );
}

export function SettingsIcon() {
  return (
    <LineIcon size={16}>
      <circle cx="12" cy="12" r="3" />
      <path d="M9.96 5.1 10.26 2.15H13.74L14.04 5.1 15.44 5.67 17.74 3.81 20.19 6.26 18.33 8.56 18.9 9.96 21.85 10.26V13.74L18.9 14.04 18.33 15.44 20.19 17.74 17.74 20.19 15.44 18.33 14.04 18.9 13.74 21.85H10.26L9.96 18.9 8.56 18.33 6.26 20.19 3.81 17.74 5.67 15.44 5.1 14.04 2.15 13.74V10.26L5.1 9.96 5.67 8.56 3.81 6.26 6.26 3.81 8.56 5.67Z" />
    </LineIcon>
  );
}

export function ExternalLinkIcon() {
  return (
    <LineIcon size={10} stroke={2.5} style={{ marginLeft: 4 }}>
      <path d="M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6" />
      <path d="M15 3h6v6M10 14 21 3" />
    </LineIcon>
  );
}
