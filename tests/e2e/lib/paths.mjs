// Where the end-to-end harness finds the built agent, the built page and its artifacts folder.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = process.env.ROOT ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const BUILD_DIR = process.env.BUILD_DIR ?? path.join(ROOT, 'build');
export const AGENT_BIN = path.join(BUILD_DIR, 'platform/agent/lumenvale-agent');
export const WEB_DIST = path.join(ROOT, 'web/dist');
export const ARTIFACTS = path.join(ROOT, 'tests/e2e/artifacts');
export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
