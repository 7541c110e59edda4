#!/usr/bin/env python3
"""Plays N matches headless from a fresh install, checks every match's profile against the match
rules, and writes the driver script that replays them with plain checks.

    tools/twenty_matches.py                      # probe, check, write tests/scripts/play/twenty_matches.txt
    tools/twenty_matches.py --print-only         # probe and check; print the ledger, write nothing

The probe taps what a player taps (the first free dress, the first free hair, preview, submit, the
result's collect and key buttons, close, home) and taps away the menu's pop-ups it finds. Each match
is then checked against the rules on the built-in settings:

- the win count grows by one on a win only, "COMPLETE_XXX_MATCHES" by one every match;
- the coins paid are the reward of the task's band on a win, the lost share of it (truncated) on a
  loss; nothing else moves the coins (the probe buys nothing and watches no ad);
- one key per win;
- the win-rate control: after a win the band's winProbility, after a loss the stored chance plus the
  band's winWeight (the band of the win count the match started with);
- the first match is a win (forced: the look is only what submit asks for, which loses to any
  competitor the control did not hold back), and a later win is one the control drew with a chance
  below certainty.

Any rule broken stops the tool with the match and the rule: then the game is wrong, or the rules
here are, and the script is not written. The script the tool writes holds only plain values
(expect-pref, expect ... text), so a run of it needs nothing but the game. Run it again whenever a
change moves the seed's draws (a new random draw anywhere in the loop).
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

START = "Canvas/HomeUI/StartBtn"
POPUP_START = "Canvas/NewMatchPopup/Window/StartBtn"
TASK_NAME = "Canvas/NewMatchPopup/Window/TaskName"
FREE_CELL = "Canvas/ItemStrip/Content Item_[0-9]* without Lock without Price"
PIECES = "Canvas/RewardPanel/Pieces"
COLLECT = PIECES + "/RewardButtonGroup/RewardSoftButton"
KEY_BUTTON = PIECES + "/RewardButtonGroup/RewardKeyBtn"
CLOSE = PIECES + "/CloseButton"
HOME = "Canvas/BottomButton/HomeButton"
PLAYER_SCORE = "Canvas/ScoreGroup/PlayerScore"
COMPETITOR_SCORE = "Canvas/ScoreGroup/CompetitorScore"
# Menu pop-ups a match can bring up on the way back (a topic unlocked by the win count, ...).
MENU_POPUPS = ["Canvas/PopupUnlockNewTopic/Window/OkButton"]

# The most the resident size may grow from the menu after the first match to the menu after the
# last (MB of 10^6 bytes); the game stays near 1.5 MB, well inside it.
MAX_GROWTH_MB = 5
# The most it may reach at any moment of the run (MB of 10^6 bytes); the run peaks near 110 MB.
MAX_PEAK_MB = 120

KEYS = ["WIN_COUNTED", "COMPLETE_XXX_MATCHES", "SOFT_CURRENCY", "KEY", "CURRENT_WIN_PROBABILITY"]


TAB = "Canvas/DressUpTab/Scroll/Content/"


def match_steps(n):
    steps = _match_steps(n)
    if n != 1:
        return steps
    # The first match is the guided one: its hints replace the free play.
    begin = steps.index("wait-tappable Canvas/PreviewButton 20")
    end = steps.index("tap Canvas/SubmitButton") + 1
    return steps[:begin] + guided_first_match() + steps[end:]


def _match_steps(n):
    """One match as a player plays it, with the look submit asks for and no more: a free dress (and
    free shoes), or a free top and bottom, then a free hair style. Taps that depend on the match
    (the task's tabs, the key of a win, a pop-up) are tap-if lines; the written script replaces
    each with what happened."""
    return [
        f"memory probe-match-{n}",
        f"wait-tappable {START} 40",
        f"tap {START}",
        f"wait-tappable {POPUP_START} 15",
        f"dump-tree popup_{n}.json",
        f"tap {POPUP_START}",
        "wait-tappable Canvas/PreviewButton 20",
        f"wait-tappable {TAB}Shoes",
        # A tab's strip slides in after the tap, and the tabs take no taps while it does.
        f"tap-if {TAB}DressSet",
        f"tap-if {TAB}Top",
        "wait 0.5",
        "tap-first " + FREE_CELL,
        f"wait-tappable {TAB}Shoes",
        f"tap {TAB}Shoes",
        f"tap-if {TAB}Bottom 3",
        "wait 0.5",
        "tap-first " + FREE_CELL,
        "wait-tappable Canvas/MakeUpButton",
        "tap Canvas/MakeUpButton",
        "wait-tappable Canvas/MakeUpTab/Scroll/Content/Hair",
        "tap Canvas/MakeUpTab/Scroll/Content/Hair",
        "wait 0.5",
        "tap-first " + FREE_CELL,
        "wait-tappable Canvas/PreviewButton",
        "tap Canvas/PreviewButton",
        "wait-tappable Canvas/SubmitButton",
        "tap Canvas/SubmitButton",
        f"tap-if {COLLECT} 60",
        f"dump-tree result_{n}.json",
        f"tap-if {KEY_BUTTON} 3",
        f"tap-if {CLOSE} 15",
        f"tap-if {HOME} 15",
        "wait 2",
    ] + [f"tap-if {p} 1" for p in MENU_POPUPS] + [
        f"wait-tappable {START} 40",
        f"dump-prefs prefs_{n}.json",
    ]


def guided_first_match():
    """The guided first match: each hint in turn (a dress, shoes, the make-up mode's hair, a lipstick
    painted across the lips, lenses, preview, submit), as a new player follows them."""
    guide = "Canvas/Tutorial/Guide/"
    MK = "Canvas/MakeUpTab/Scroll/Content/"
    return [
        f"wait-for {guide}DressTab 20",
        f"wait-tappable {TAB}DressSet",
        f"tap {TAB}DressSet",
        f"wait-for {guide}ItemChoice 5",
        # The hint comes before the strip has slid back with the tab's items.
        "wait 1",
        "tap-first " + FREE_CELL,
        f"wait-for {guide}NextTab 5",
        f"wait-tappable {TAB}Shoes",
        f"tap {TAB}Shoes",
        f"wait-for {guide}ItemChoice 5",
        # The hint comes before the strip has slid back with the tab's items.
        "wait 1",
        "tap-first " + FREE_CELL,
        f"wait-for {guide}MakeUpButton 5",
        "wait-tappable Canvas/MakeUpButton",
        "tap Canvas/MakeUpButton",
        f"wait-for {guide}ItemChoice 5",
        # The hint comes before the strip has slid back with the tab's items.
        "wait 1",
        "tap-first " + FREE_CELL,
        f"wait-for {guide}NextTab 5",
        f"wait-tappable {MK}Lips",
        f"tap {MK}Lips",
        f"wait-for {guide}ItemChoice 5",
        # The hint comes before the strip has slid back with the tab's items.
        "wait 1",
        "tap-first " + FREE_CELL,
        f"wait-for {guide}PaintLips 5",
        "wait-for Canvas/MakeupTool/Picture 5",
        # The brush lands up and to the left of the finger: this stroke runs across the lips.
        "press Canvas/MakeupTool/Picture",
    ] + [f"move {x} 756" for x in range(360, 481, 20)] + [
        "release",
        "expect-pref TUTORIAL_LIP 1",
        f"wait-for {guide}LensTab 5",
        f"wait-tappable {MK}Lens",
        f"tap {MK}Lens",
        f"wait-for {guide}ItemChoice 5",
        # The hint comes before the strip has slid back with the tab's items.
        "wait 1",
        "tap-first " + FREE_CELL,
        f"wait-for {guide}PreviewButton 5",
        "wait-tappable Canvas/PreviewButton",
        "tap Canvas/PreviewButton",
        f"wait-for {guide}SubmitButton 5",
        "wait-tappable Canvas/SubmitButton",
        "tap Canvas/SubmitButton",
        "expect-pref IS_TUT_DONE 1",
    ]


LOST_CONNECTION_POPUP = "Canvas/PopupLostConnection"
LOST_CONNECTION_RETRY = LOST_CONNECTION_POPUP + "/Box/RetryButton"


def server_stop_steps(n):
    """Around match n's submit, the hand-off with tools/soak.sh: the script writes stop_N.json and
    waits for server_down_N (the content server is stopped, just before the competitor's pictures
    are asked for), submits, and waits out the countdown (3 to 5 s) and the 10 s wait for her
    pictures: no pop-up before then. It writes start_N.json and waits for server_up_N (the server
    is back on the same port), then retries the pop-up if there is one."""
    before = [f"dump-prefs stop_{n}.json", f"wait-file server_down_{n} 120"]
    after = [
        "wait 12",
        # At most 9 s of the wait have passed.
        f"expect {LOST_CONNECTION_POPUP} hidden",
        "wait 4.5",
        f"dump-prefs start_{n}.json",
        f"wait-file server_up_{n} 120",
        f"tap-if {LOST_CONNECTION_RETRY} 1",
        # The closing pop-up's button still takes a tap; a pop-up again is a retry that failed.
        "wait 1",
        f"tap-if {LOST_CONNECTION_RETRY} 13",
    ]
    return before, after


def probe_script(matches, flaky_network=False, first=1, server_stop=False):
    """flaky_network: the content server drops requests, so the match may stop on the
    lost-connection pop-up (after its 10 s wait for the competitor's pictures): retry it, up to
    three times a match. server_stop: the server is stopped around each submit and started again
    after the wait (server_stop_steps)."""
    lines = ["# probe written by tools/twenty_matches.py"]
    for n in range(first, first + matches):
        steps = match_steps(n)
        at = steps.index("tap Canvas/SubmitButton")
        if flaky_network:
            steps = steps[:at + 1] + [f"tap-if {LOST_CONNECTION_RETRY} 13"] * 3 + steps[at + 1:]
        elif server_stop:
            before, after = server_stop_steps(n)
            steps = steps[:at] + before + [steps[at]] + after + steps[at + 1:]
            # The item pictures come from the server: wait for the item to be on before the next
            # tab, as a player does (a picture that lands after the tab has changed is dropped).
            steps = [x for line in steps for x in ([line, "wait 1.5"] if line.startswith("tap-first ") else [line])]
        lines += steps
    lines.append(f"memory probe-match-{first + matches}")
    return "\n".join(lines) + "\n"


def find_node(tree, path):
    for root in tree["roots"] + tree["persistent"]:
        stack = [root]
        while stack:
            n = stack.pop()
            if n["path"] == path:
                return n
            stack.extend(n["children"])
    return None


def pref(prefs, key, default=0):
    e = prefs.get(key)
    return default if e is None else e["value"]


class RuleBroken(Exception):
    pass


def load_settings(build):
    res = os.path.join(build, "resources")
    with open(os.path.join(res, "tasks.json")) as f:
        tasks = json.load(f)["tasks"]
    with open(os.path.join(res, "settings", "group_level_data.json")) as f:
        bands = json.load(f)
    return tasks, bands


def band_for_wins(bands, wins):
    for b in bands:
        if b["from"] == 0 and b["to"] == 99999:
            continue  # the catch-all names no band of the win count
        if b["from"] <= wins <= b["to"]:
            return b
    return None


def check(records, tasks, bands, lost_share, init_soft, init_prob):
    """records: [{task, prefs}] per match; answers the ledger rows."""
    by_name = {}
    for t in tasks:
        by_name.setdefault(t["name"]["en"], []).append(t)
    band_by_id = {b["id"]: b for b in bands}
    before = {"WIN_COUNTED": 0, "COMPLETE_XXX_MATCHES": 0, "SOFT_CURRENCY": init_soft, "KEY": 0,
              "CURRENT_WIN_PROBABILITY": init_prob}
    rows = []
    drawn_win = None
    for n, r in enumerate(records, 1):
        after = {k: pref(r["prefs"], k) for k in KEYS}

        def broken(why):
            raise RuleBroken(f"match {n} ({r['task']}): {why}; before {before}, after {after}")

        candidates = by_name.get(r["task"], [])
        groups = {t["group_level_id"] for t in candidates}
        if len(groups) != 1:
            broken(f"the task name names {len(candidates)} tasks in {len(groups)} bands")
        reward_band = band_by_id[groups.pop()]
        won = after["WIN_COUNTED"] == before["WIN_COUNTED"] + 1
        if not won and after["WIN_COUNTED"] != before["WIN_COUNTED"]:
            broken("the win count moved by more than one")
        if n == 1 and not won:
            broken("the first match is not a win")
        if after["COMPLETE_XXX_MATCHES"] != n:
            broken("COMPLETE_XXX_MATCHES is not the number of matches played")
        reward = reward_band["reward"]
        paid = reward if won else math.trunc(lost_share * reward + 1e-6)
        if after["SOFT_CURRENCY"] - before["SOFT_CURRENCY"] != paid:
            broken(f"coins paid {after['SOFT_CURRENCY'] - before['SOFT_CURRENCY']}, the band's rule pays {paid}")
        if after["KEY"] - before["KEY"] != (1 if won else 0):
            broken("not one key per win")
        control_band = band_for_wins(bands, before["WIN_COUNTED"])
        if control_band is None:
            broken("no band covers the win count")
        chance = before["CURRENT_WIN_PROBABILITY"]
        want = control_band["winProbility"] if won else chance + control_band["winWeight"]
        if after["CURRENT_WIN_PROBABILITY"] != want:
            broken(f"the win-rate control stored {after['CURRENT_WIN_PROBABILITY']}, the rule gives {want}")
        try:
            mine, theirs = (int(x) for x in r["scores"])
        except ValueError:
            broken(f"the scores shown are {r['scores']}")
        if won != (mine > theirs):
            broken(f"the scores shown ({mine} to {theirs}) name the other winner")
        # The look is the least submit takes: it wins only when the control holds the competitor
        # back, to 2 to 5 points below it.
        if won and not 2 <= mine - theirs <= 5:
            broken(f"a win by {mine - theirs} points is not a forced one")
        if won and n > 1 and chance < 100 and drawn_win is None:
            drawn_win = n
        rows.append({"match": n, "task": r["task"], "band": reward_band["id"], "winsBefore": before["WIN_COUNTED"],
                     "chance": chance if n > 1 else "first", "won": won, "paid": paid, "after": after,
                     "scores": (mine, theirs)})
        before = after
    if drawn_win is None:
        raise RuleBroken("no win after the first one was drawn by the win-rate control")
    return rows, drawn_win


def final_script(rows, drawn_win, seed, outcomes):
    """The probe's lines with each tap-if replaced by what it did (outcomes, in order), the dumps by
    plain checks; the frames between taps stay the same, so the run repeats the probe's draws."""
    out = [
        "# Twenty matches from a fresh install through the real screens: the guided first match, then",
        "# 19 normal ones: the menu's Play, the new-match pop-up, the wardrobe's strip (the first free",
        "# items of only what submit asks for, so every win is one the win-rate control forced),",
        "# preview, submit, the grading and the result panel, home. After each match the profile",
        "# holds what the rules pay for it.",
        f"# Written by tools/twenty_matches.py for --seed {seed} (which checked each match against the",
        "# rules first); run it again when a change moves the seed's draws.",
        f"# Match 1 is the first-time forced win; match {drawn_win} is a win the control drew.",
    ]
    it = iter(outcomes)
    for r in rows:
        a = r["after"]
        out += ["", f"# ---- match {r['match']}: \"{r['task']}\" (band {r['band']}), {r['winsBefore']} wins before, "
                f"win chance {r['chance']}: {'win' if r['won'] else 'loss'} {r['scores'][0]} to {r['scores'][1]}, {r['paid']} coins"]
        for line in match_steps(r["match"]):
            verb, _, rest = line.partition(" ")
            if verb == "memory":
                continue
            if verb == "dump-tree" and rest.startswith("popup_"):
                out.append(f"expect {TASK_NAME} text {r['task']}")
            elif verb == "dump-tree":
                out += [f"expect {PLAYER_SCORE} text {r['scores'][0]}", f"expect {COMPETITOR_SCORE} text {r['scores'][1]}"]
            elif verb == "dump-prefs":
                out += [f"expect-pref {k} {a[k]}" for k in KEYS]
                out.append(f"memory after-match-{r['match']}")
            elif verb == "tap-if":
                words = rest.split()
                path, within = words[0], (words[1] if len(words) > 1 else "0")
                tapped, seen_path, why = next(it)
                assert seen_path == path, (seen_path, path)
                if tapped:
                    out += [f"wait-tappable {path} {within}", f"tap {path}"]
                else:
                    # The probe waited this long for it in vain: the same frames pass here.
                    if float(within) > 0:
                        out.append(f"wait {within}")
                    if why in ("not visible", "no such node"):
                        out.append(f"expect {path} hidden")
                    else:
                        out.append(f"# {path}: {why}")
            else:
                out.append(line)
    out += ["", "# Back at the menu, twenty matches keep no more resident than one did: a growth is a leak or",
            "# freed memory kept from the system.",
            f"expect-memory growth after-match-1 {MAX_GROWTH_MB}",
            "# No match's busiest moment (the guided match, a grading and its result panel) came near",
            "# a phone's budget; about 110 MB is what they reach now.",
            f"expect-memory peak {MAX_PEAK_MB}",
            "", "# The install's random user id is the only value two runs do not share.",
            "delete-pref UUID_KEY", "dump-prefs profile.json", "screenshot final.png",
            "# In an AddressSanitizer build: nothing leaked over the twenty matches.", "leak-check"]
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--dt", default="0.05")
    ap.add_argument("--matches", type=int, default=20)
    ap.add_argument("--lost-share", type=float, default=0.25, help="setting lost_percent_reward")
    ap.add_argument("--init-soft", type=int, default=1000, help="setting init_soft_currency")
    ap.add_argument("--out", default=os.path.join(ROOT, "tests", "scripts", "play", "twenty_matches.txt"))
    ap.add_argument("--print-only", action="store_true")
    ap.add_argument("--write-probe", metavar="FILE", help="only write the probe script (tools/soak.sh plays it)")
    ap.add_argument("--flaky-network", action="store_true", help="the probe retries the lost-connection pop-up")
    ap.add_argument("--server-stop", action="store_true",
                    help="the probe hands off to tools/soak.sh to stop and restart the content server around each submit")
    ap.add_argument("--first", type=int, default=1, help="the probe's first match number (2 on: a profile past the guided match)")
    args = ap.parse_args()

    if args.write_probe:
        with open(args.write_probe, "w") as f:
            f.write(probe_script(args.matches, args.flaky_network, args.first, args.server_stop))
        return
    tasks, bands = load_settings(args.build)
    work = tempfile.mkdtemp(prefix="twenty_matches_")
    with open(os.path.join(work, "probe.txt"), "w") as f:
        f.write(probe_script(args.matches))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    run = subprocess.run([os.path.join(args.build, "stylora"), "--headless", "--offline", "--seed", str(args.seed),
                          "--dt", args.dt, "--data-dir", "data", "--script", "probe.txt"],
                         cwd=work, env=env, capture_output=True, text=True)
    log = run.stdout + run.stderr
    if run.returncode != 0:
        sys.exit(f"the probe failed (exit {run.returncode}) in {work}:\n" + "\n".join(log.splitlines()[-15:]))

    # What each tap-if did, in order.
    outcomes = [(m.group(1) == "taps", m.group(2), m.group(3) or "")
                for m in re.finditer(r"Automation: tap-if (taps|skips) (\S+)(?: \((.*)\))?", log)]
    records = []
    for n in range(1, args.matches + 1):
        with open(os.path.join(work, f"popup_{n}.json")) as f:
            node = find_node(json.load(f), TASK_NAME)
        with open(os.path.join(work, f"prefs_{n}.json")) as f:
            prefs = json.load(f)
        with open(os.path.join(work, f"result_{n}.json")) as f:
            result = json.load(f)
        scores = [(find_node(result, p) or {}).get("text", "") for p in (PLAYER_SCORE, COMPETITOR_SCORE)]
        records.append({"task": node.get("text", "") if node else "", "prefs": prefs, "scores": scores})

    try:
        rows, drawn = check(records, tasks, bands, args.lost_share, args.init_soft, 20)
    except RuleBroken as e:
        sys.exit(f"rule broken: {e}\n(probe files in {work})")
    for r in rows:
        print(f"{r['match']:>2}  {r['task']:<24} band {r['band']}  wins {r['winsBefore']:>2}  chance {str(r['chance']):>5}  "
              f"{'win ' if r['won'] else 'loss'} {r['scores'][0]:>3}-{r['scores'][1]:<3} +{r['paid']:<4} {r['after']}")
    print(f"forced first win: match 1; a win the control drew: match {drawn}")
    if not args.print_only:
        os.makedirs(os.path.dirname(args.out), exist_ok=True)
        with open(args.out, "w") as f:
            f.write(final_script(rows, drawn, args.seed, outcomes))
        print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
