"""What the bench reads from /proc: a program's processes by role, their
memory, CPU time and wake-ups, and how busy the machine is."""

import os

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
ROLES = ("host", "web", "network", "other")


def _parent(pid):
    with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
        # The name may hold spaces and parentheses: the parent comes after
        # the last ")".
        return int(stat.read().rsplit(")", 1)[1].split()[1])


def process_tree(root):
    """The pid and every descendant's pid, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            children.setdefault(_parent(entry), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def role_of(pid, host):
    """host, web, network or other (a sandbox helper, say), by the process's
    name: the engine names its processes WebKitWebProcess and
    WebKitNetworkProcess (cut to 15 characters in comm)."""
    if pid == host:
        return "host"
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8") as comm:
            name = comm.read().strip()
    except OSError:
        return "other"
    if name.startswith("WebKitWebProces"):
        return "web"
    if name.startswith("WebKitNetworkPr"):
        return "network"
    return "other"


def processes_by_role(host):
    """{role: [pid, ...]} for the host and everything under it."""
    found = {role: [] for role in ROLES}
    for pid in process_tree(host):
        found[role_of(pid, host)].append(pid)
    return found


def _rollup_kib(pid, field):
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="utf-8") as rollup:
            return sum(int(line.split()[1]) for line in rollup if line.startswith(field + ":"))
    except OSError:
        return 0  # gone meanwhile


def pss_by_role(host):
    """{role: PSS in KiB, "total": their sum}."""
    result = {}
    for role, pids in processes_by_role(host).items():
        result[role] = sum(_rollup_kib(pid, "Pss") for pid in pids)
    result["total"] = sum(result[role] for role in ROLES)
    return result


def status_kib(pid, field):
    with open(f"/proc/{pid}/status", encoding="utf-8") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} for process {pid}")


def shared_buffers_kib(pid):
    """Resident size of the engine's shared-memory buffers mapped by the host
    (the page's rendered frames: one or two of 1440 x 900, depending on how
    many frames the page painted, which moves the host's RSS by 5 MiB)."""
    total, shared = 0, False
    with open(f"/proc/{pid}/smaps", encoding="utf-8") as smaps:
        for line in smaps:
            fields = line.split()
            if fields and "-" in fields[0] and not fields[0].endswith(":"):
                shared = "WebKitSharedMemory" in line
            elif shared and fields[0] == "Rss:":
                total += int(fields[1])
    return total


def cpu_seconds(pid):
    """utime + stime of the process (all its threads), in seconds."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    # After the name: state is field 3, utime 14 and stime 15 (1-based).
    return (int(fields[11]) + int(fields[12])) / TICKS_PER_SECOND


def cpu_by_role(host):
    """{role: CPU seconds so far}."""
    return {role: sum(cpu_seconds(pid) for pid in pids) for role, pids in processes_by_role(host).items()}


def thread_wakeups(pid):
    """{thread id: voluntary context switches} of every thread of the
    process: each switch is the thread going to sleep, so it counts the
    thread's wake-ups."""
    found = {}
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return found
    for thread in threads:
        try:
            with open(f"/proc/{pid}/task/{thread}/status", encoding="utf-8") as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        found[(pid, int(thread))] = int(line.split()[1])
        except OSError:
            pass  # the thread ended meanwhile
    return found


def wakeups_by_role(host):
    """{role: {(pid, thread id): count}}: a reading to pass to
    wakeups_between."""
    return {role: {key: value for pid in pids for key, value in thread_wakeups(pid).items()}
            for role, pids in processes_by_role(host).items()}


def wakeups_between(before, after):
    """{role: wake-ups between two readings}. Counted per thread: a thread
    that ends takes its count with it, so a sum over the threads alive at
    each reading could even go down. A thread that started in between
    counts from zero; one that ended in between is missed (idle pools do
    end threads, so this is a lower bound)."""
    return {role: sum(count - before.get(role, {}).get(key, 0) for key, count in threads.items())
            for role, threads in after.items()}


def difference(after, before):
    return {key: after[key] - before.get(key, 0) for key in after}


class MachineLoad:
    """The load average and the steal time over a span, from /proc: the
    steal share is the CPU time the hypervisor gave to other guests while
    this one wanted to run, as a share of all CPU time in the span."""

    def __init__(self):
        self.loads = []
        self.start = self._cpu_times()
        self.sample()

    @staticmethod
    def _cpu_times():
        with open("/proc/stat", encoding="utf-8") as stat:
            fields = [int(value) for value in stat.readline().split()[1:]]
        # user nice system idle iowait irq softirq steal (guest time is
        # already in user and nice).
        return fields[:8]

    def sample(self):
        with open("/proc/loadavg", encoding="utf-8") as loadavg:
            self.loads.append(float(loadavg.read().split()[0]))

    def finish(self):
        self.sample()
        end = self._cpu_times()
        spent = [b - a for a, b in zip(self.start, end)]
        total = sum(spent) or 1
        return {"load": max(self.loads), "steal": spent[7] / total}
