# shellcheck shell=bash
# Shared by the end-to-end tests that run the program under a memory limit: a
# child control group with a memory limit, made where the machine allows one
# (cgroup v1's memory controller, else a cgroup v2 group under the test's own
# one), and removed again.
#
# make_memory_group BYTES makes the group and sets cgroup_dir; it returns 1
# where no such group can be made here. remove_memory_group removes it once
# the processes in it have ended (the test's e2e_cleanup calls it). The
# program is started in the group with
#     start_program bash -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$cgroup_dir" ...
# memory_group_usage prints the bytes the group uses now.

cgroup_dir=''
handed_on=''  # the cgroup v2 parent that the test made hand on the memory controller

remove_memory_group() {
    if [[ -n "$cgroup_dir" && -d "$cgroup_dir" ]]; then
        # The program has ended; a group without processes can be removed.
        local _
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            rmdir "$cgroup_dir" 2>/dev/null && break
            sleep 0.2
        done
        [[ -d "$cgroup_dir" ]] && echo "e2e: could not remove the control group $cgroup_dir" >&2
    fi
    cgroup_dir=''
    if [[ -n "$handed_on" ]]; then
        echo -memory >"$handed_on/cgroup.subtree_control" 2>/dev/null || true
        handed_on=''
    fi
    return 0
}

# group_directory TYPE OPTION GROUP: the directory of GROUP (a path in the
# hierarchy) under the first mount of file system TYPE whose super options
# include OPTION ("" for any), from this process's mount table.
group_directory() {
    local type=$1 option=$2 group=$3 root point
    read -r root point < <(awk -v type="$type" -v option="$option" '{
            for (i = 7; i <= NF && $i != "-"; i++) {}
            if ($(i + 1) != type) next
            if (option != "" && index("," $(i + 3) ",", "," option ",") == 0) next
            print $4, $5; exit }' /proc/self/mountinfo) || return 1
    [[ -n "$point" ]] || return 1
    if [[ "$root" == / ]]; then
        echo "$point${group%/}"
    elif [[ "$group" == "$root" || "$group" == "$root"/* ]]; then
        echo "$point${group#"$root"}"
    else
        return 1
    fi
}

# make_group_v1 BYTES: a child of the memory controller's group, with the limit.
make_group_v1() {
    local bytes=$1 group parent
    group=$(awk -F: 'index("," $2 ",", ",memory,") { print $3; exit }' /proc/self/cgroup)
    [[ -n "$group" ]] || return 1
    parent=$(group_directory cgroup memory "$group") || return 1
    [[ -w "$parent" ]] || return 1
    mkdir "$parent/narabio-e2e-$$" 2>/dev/null || return 1
    cgroup_dir="$parent/narabio-e2e-$$"
    echo "$bytes" >"$cgroup_dir/memory.limit_in_bytes" 2>/dev/null || return 1
    [[ $(cat "$cgroup_dir/memory.limit_in_bytes") == "$bytes" ]] || return 1
    log "cgroup v1 group $cgroup_dir, memory.limit_in_bytes $bytes"
}

# make_group_v2 BYTES: a child of the test's own group, with memory.max.
make_group_v2() {
    local bytes=$1 group parent
    group=$(sed -n 's/^0:://p' /proc/self/cgroup)
    [[ -n "$group" ]] || return 1
    parent=$(group_directory cgroup2 '' "$group") || return 1
    [[ -w "$parent" ]] || return 1
    grep -qw memory "$parent/cgroup.controllers" 2>/dev/null || return 1
    # The children get the memory controller only where the parent hands it on;
    # a group with processes of its own (other than the root) cannot.
    if ! grep -qw memory "$parent/cgroup.subtree_control"; then
        echo +memory >"$parent/cgroup.subtree_control" 2>/dev/null || return 1
        handed_on=$parent
    fi
    mkdir "$parent/narabio-e2e-$$" 2>/dev/null || return 1
    cgroup_dir="$parent/narabio-e2e-$$"
    echo "$bytes" >"$cgroup_dir/memory.max" 2>/dev/null || return 1
    [[ $(cat "$cgroup_dir/memory.max") == "$bytes" ]] || return 1
    log "cgroup v2 group $cgroup_dir, memory.max $bytes"
}

make_memory_group() {
    make_group_v1 "$1" && return 0
    remove_memory_group
    make_group_v2 "$1" && return 0
    remove_memory_group
    return 1
}

memory_group_usage() {
    cat "$cgroup_dir/memory.usage_in_bytes" 2>/dev/null || cat "$cgroup_dir/memory.current"
}
