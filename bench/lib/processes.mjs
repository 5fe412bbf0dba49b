// A process and its descendants, and the CPU time they have used, read from /proc.
import { readFileSync, readdirSync } from 'node:fs';

const TICKS_PER_SECOND = 100; // USER_HZ on Linux

// The fields after the command name, which may itself hold spaces and parentheses.
function statFields(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return text.slice(text.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

/** The pid and every live descendant of it. */
export function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const fields = statFields(name);
    if (!fields) continue;
    const parent = Number(fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const tree = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/**
 * User and system seconds of the processes, with what their ended and reaped children used; a
 * process that ended since the listing drops out (its parent counts it once it is reaped).
 */
export function treeCpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    const fields = statFields(pid);
    if (!fields) continue;
    // utime, stime, cutime, cstime are fields 14 to 17 of stat; here 11 to 14 after the name.
    ticks += Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
  }
  return ticks / TICKS_PER_SECOND;
}

/**
 * Nanosecond-exact running time of every live thread of the processes, keyed by thread, for
 * short windows where clock ticks are too coarse. Compare two readings with runSecondsBetween.
 */
export function threadRunTimes(pids) {
  const times = new Map();
  for (const pid of pids) {
    let tasks;
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        times.set(task, Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]));
      } catch {
        /* the thread ended */
      }
    }
  }
  return times;
}

/** Seconds run between two readings by the threads alive at the second, new threads in full. */
export function runSecondsBetween(before, after) {
  let ns = 0;
  for (const [task, time] of after) ns += time - (before.get(task) ?? 0);
  return ns / 1e9;
}

/** The name the kernel keeps for a process (its first 15 characters); empty once it has ended. */
export function commandName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}
