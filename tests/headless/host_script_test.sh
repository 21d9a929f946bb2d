#!/usr/bin/env bash
# The headless host answers a script of requests, malformed lines included, and exits 0.
set -euo pipefail
host=$1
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
  | "$host")"
expected='{"id":1,"ok":true,"value":{"totalWastedBytes":0,"totalWastedStr":"0 KB","totalGroups":0}}
{"id":null,"ok":false,"error":"a request must be a JSON object with an id and a cmd"}
{"id":null,"ok":false,"error":"a request must be a JSON object with an id and a cmd"}
{"id":null,"ok":false,"error":"a request must be a JSON object with an id and a cmd"}
{"id":"s","ok":false,"error":"a request must be a JSON object with an id and a cmd"}
{"id":2,"ok":false,"error":"Command Get_Scan_Summary not found"}
{"id":3,"ok":true,"value":[]}
{"id":4,"ok":true,"value":1}
{"id":5,"ok":true,"value":null}
{"id":6,"ok":false,"error":"invalid args `fileTypes` for command `get_all_duplicates`: invalid type: integer 1, expected a sequence of strings"}'
if [[ $out != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$out") || true
  exit 1
fi
echo "headless host script: 1 passed, 0 failed"
