import { useEffect, useId, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import { Search } from "lucide-react";
import { runCommand, SessionEndedError, failureText } from "../lib/api/run-command";
import { usePageStore } from "../store/page-store";
import { useCurrentMemberName } from "../lib/family";
import type { SearchHit, SearchHitKind, SearchOpenKind } from "../generated/contract";
import styles from "./SearchBox.module.css";

/** How long typing must pause before the text is searched. */
export const SEARCH_PAUSE_MS = 150;

type Scope = "member" | "family";

/** The page each kind of item a hit opens is shown on (a file opens the record that holds it). */
const pageOf: Record<SearchOpenKind, string> = {
  record: "records",
  lab_panel: "labs",
  medication: "medications",
};

/** What each kind of hit is, as its tag in the list. */
export const hitKindLabels: Record<SearchHitKind, string> = {
  record: "档案",
  lab_panel: "化验",
  medication: "用药",
  attachment: "附件",
};

/** What was last answered, and for which text and scope ("" memberId: the whole family). */
type Outcome =
  | { state: "idle" }
  | { state: "done"; text: string; memberId: string; hits: SearchHit[] }
  | { state: "failed"; text: string; memberId: string; sentence: string };

/** A text and scope searched for. */
interface Asked {
  text: string;
  memberId: string;
}

/**
 * The search box at the top of the sidebar: searches the current member's
 * records, lab panels, medicine plans and files (or the whole family's,
 * 全家) as the user types, once typing pauses; an answer to an older text
 * never replaces a newer one. While the text or scope shown has no answer
 * yet, the panel says 正在搜索… and the older hits are kept only greyed
 * (an older text's "nothing found" is not kept); Enter pressed then opens
 * the first hit of the answer to what is typed, once it is in (unless
 * Escape closed the results meanwhile). A hit opens its page with the item opened: a
 * record (or the record a file belongs to) on 健康档案, a panel on 化验, a
 * plan on 用药.
 */
export function SearchBox() {
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const memberName = useCurrentMemberName();
  const [text, setText] = useState("");
  const [scope, setScope] = useState<Scope>("member");
  const [open, setOpen] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>({ state: "idle" });
  const latest = useRef(0);
  // The text and scope Enter was pressed for before their answer was in.
  const enterWaiting = useRef<Asked | null>(null);
  const panelId = useId();

  const memberId = scope === "family" || currentMemberId === "" ? "" : currentMemberId;

  useEffect(() => {
    const asked = ++latest.current;
    if (text.trim() === "") {
      setOutcome({ state: "idle" });
      return;
    }
    const timer = window.setTimeout(() => {
      runCommand("search", { text, memberId })
        .then((hits) => {
          if (asked !== latest.current) return;
          setOutcome({ state: "done", text, memberId, hits });
          const waiting = enterWaiting.current;
          enterWaiting.current = null;
          if (waiting && waiting.text === text && waiting.memberId === memberId && hits.length > 0) choose(hits[0]);
        })
        .catch((err: unknown) => {
          if (err instanceof SessionEndedError || asked !== latest.current) return;
          enterWaiting.current = null;
          setOutcome({ state: "failed", text, memberId, sentence: failureText(err, "搜索失败。") });
        });
    }, SEARCH_PAUSE_MS);
    return () => window.clearTimeout(timer);
  }, [text, memberId]);

  const answered = outcome.state !== "idle" && outcome.text === text && outcome.memberId === memberId;

  function choose(hit: SearchHit) {
    setOpen(false);
    usePageStore.getState().openItem(pageOf[hit.opens], hit.member_id, hit.opens_id);
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === "Escape") {
      enterWaiting.current = null;
      setOpen(false);
    } else if (event.key === "Enter") {
      if (answered && outcome.state === "done") {
        if (outcome.hits.length > 0) choose(outcome.hits[0]);
      } else if (text.trim() !== "") {
        enterWaiting.current = { text, memberId };
      }
    } else {
      setOpen(true);
    }
  }

  function onBlur(event: FocusEvent<HTMLDivElement>) {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setOpen(false);
  }

  const showPanel = open && text.trim() !== "";
  const wholeFamily = memberId === "";
  return (
    <div className={styles.box} onBlur={onBlur}>
      <label className={styles.field}>
        <Search size={14} aria-hidden className={styles.icon} />
        <input
          type="search"
          aria-label="搜索"
          placeholder="搜索档案、化验等"
          value={text}
          aria-controls={panelId}
          onChange={(e) => {
            setText(e.target.value);
            setOpen(true);
          }}
          onFocus={() => setOpen(true)}
          onKeyDown={onKeyDown}
          className={styles.input}
        />
      </label>
      {showPanel && (
        <div id={panelId} className={styles.panel} role="region" aria-label="搜索结果">
          <div className={styles.scopes} role="group" aria-label="搜索范围">
            {currentMemberId !== "" && (
              <button
                type="button"
                aria-pressed={!wholeFamily}
                className={styles.scope}
                onClick={() => setScope("member")}
              >
                {memberName || "当前成员"}
              </button>
            )}
            <button type="button" aria-pressed={wholeFamily} className={styles.scope} onClick={() => setScope("family")}>
              全家
            </button>
          </div>
          <Results outcome={outcome} answered={answered} wholeFamily={wholeFamily} onChoose={choose} />
        </div>
      )}
    </div>
  );
}

function Results(props: {
  outcome: Outcome;
  answered: boolean;
  wholeFamily: boolean;
  onChoose: (hit: SearchHit) => void;
}) {
  const { outcome } = props;
  const searching = <p className={styles.line} role="status">正在搜索…</p>;
  // Nothing answered yet, or the last answer is for another text or scope and has no hits to keep.
  if (outcome.state === "idle" || (!props.answered && (outcome.state !== "done" || outcome.hits.length === 0))) {
    return searching;
  }
  if (outcome.state === "failed") {
    return (
      <p className={styles.failure} role="alert">
        {outcome.sentence}
      </p>
    );
  }
  if (outcome.hits.length === 0) return <p className={styles.line}>没有找到与“{outcome.text.trim()}”有关的内容</p>;
  return (
    <>
      {!props.answered && searching}
      <ul className={styles.hits} aria-busy={!props.answered} data-waiting={!props.answered || undefined}>
        {outcome.hits.map((hit) => (
          <li key={`${hit.kind}:${hit.id}`}>
            <button type="button" className={styles.hit} onClick={() => props.onChoose(hit)}>
              <span className={styles.hitLine}>
                <span className={styles.hitKind}>{hitKindLabels[hit.kind]}</span>
                <span className={styles.hitTitle}>{hit.title}</span>
                <span className={styles.hitMeta}>
                  {props.wholeFamily ? `${hit.member_name} · ${hit.date}` : hit.date}
                </span>
              </span>
              {hit.snippet !== "" && hit.snippet !== hit.title && <span className={styles.snippet}>{hit.snippet}</span>}
            </button>
          </li>
        ))}
      </ul>
    </>
  );
}
