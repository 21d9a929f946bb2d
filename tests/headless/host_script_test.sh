#!/usr/bin/env bash
# The headless host answers a script of requests, malformed lines included, and exits 0. A
# message without a readable id is not answered on the channel (it is noted on stderr).
set -euo pipefail
host=$1
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
deep="$(head -c 160000 </dev/zero | tr '\0' '[')$(head -c 160000 </dev/zero | tr '\0' ']')"
out="$(printf '%s\n' \
  '{"id":1,"cmd":"get_scan_summary","args":{"fileTypes":["all"]}}' \
  'not json' \
  '[1,2]' \
  '{"cmd":"cancel_scan"}' \
  '{"id":"s","cmd":7}' \
  '{"id":2,"cmd":"Get_Scan_Summary","args":{}}' \
  '{"id":3,"cmd":"get_scan_page","args":{"page":1,"pageSize":50,"fileTypes":["all"]}}' \
  '{"id":4,"cmd":"event.listen","args":{"event":"scan_complete"}}' \
  '{"id":5,"cmd":"cancel_scan","args":{}}' \
  '' \
  '{"id":6,"cmd":"get_all_duplicates","args":{"fileTypes":1}}' \
  "{\"id\":7,\"cmd\":\"get_disks\",\"args\":$deep}" \
  "{\"id\":$deep,\"cmd\":\"get_disks\"}" \
  '{"id":8,"cmd":"opener.revealItemInDir","args":{"path":"/etc/hostname\u0000x"}}' \
  '{"id":9,"cmd":"get_disks"}' \
  | "$host" 2>"$errors")"
malformed='a request must be a JSON object with a cmd text and an object of args'
too_deep='a request may nest arrays and objects at most 64 levels deep'
expected="{\"id\":1,\"ok\":true,\"value\":{\"totalWastedBytes\":0,\"totalWastedStr\":\"0 KB\",\"totalGroups\":0}}
{\"id\":\"s\",\"ok\":false,\"error\":\"$malformed\"}
{\"id\":2,\"ok\":false,\"error\":\"Command Get_Scan_Summary not found\"}
{\"id\":3,\"ok\":true,\"value\":[]}
{\"id\":4,\"ok\":true,\"value\":1}
{\"id\":5,\"ok\":true,\"value\":null}
{\"id\":6,\"ok\":false,\"error\":\"invalid args \`fileTypes\` for command \`get_all_duplicates\`: invalid type: integer 1, expected a sequence of strings\"}
{\"id\":7,\"ok\":false,\"error\":\"$too_deep\"}
{\"id\":8,\"ok\":false,\"error\":\"path contains a NUL character\"}"
expected_errors="pairloom-headless: message refused: $malformed
pairloom-headless: message refused: $malformed
pairloom-headless: message refused: $too_deep"
# The disks differ from machine to machine: the last answer is checked by its start only.
last=$(tail -n 1 <<<"$out")
if [[ $(head -n -1 <<<"$out") != "$expected" || $last != '{"id":9,"ok":true,"value":['* ||
      $(cat "$errors") != "$expected_errors" ]]; then
  diff <(echo "$expected") <(echo "$out") || true
  diff <(echo "$expected_errors") "$errors" || true
  exit 1
fi
echo "headless host script: 1 passed, 0 failed"
