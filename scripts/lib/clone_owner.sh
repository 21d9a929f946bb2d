# shellcheck shell=bash
# Sourced by the set-up scripts after they set $root: who owns the clone, and running a
# command as them. Root working in a clone that another user owns does what belongs to the
# clone as that user, so that every file of it stays theirs.
# shellcheck disable=SC2154 # set by the script that sources this
owner_uid=$(stat -c %u "$root")
owner_gid=$(stat -c %g "$root")

# True when this process is root and the clone is another user's.
in_others_clone() { [[ $(id -u) -eq 0 && $owner_uid -ne 0 ]]; }

owner_name() { getent passwd "$owner_uid" | cut -d: -f1 || echo "the user of uid $owner_uid"; }

# as_owner COMMAND...: runs it as the clone's owner, with their home, groups and name; as
# itself when the clone is root's or this process is not root.
as_owner() {
  if ! in_others_clone; then
    "$@"
    return
  fi
  local entry name home
  if ! entry=$(getent passwd "$owner_uid"); then
    echo "the clone belongs to uid $owner_uid, which has no account here to work as" >&2
    return 1
  fi
  IFS=: read -r name _ _ _ _ home _ <<<"$entry"
  setpriv --reuid="$owner_uid" --regid="$owner_gid" --init-groups \
    env HOME="$home" USER="$name" LOGNAME="$name" "$@"
}
