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

type Outcome =
  | { state: "idle" }
  | { state: "done"; text: string; hits: SearchHit[] }
  | { state: "failed"; sentence: string };

/**
 * The search box at the top of the sidebar: searches the current member's
 * records, lab panels, medicine plans and files (or the whole family's,
 * 全家) as the user types, once typing pauses; an answer to an older text
 * never replaces a newer one. A hit opens its page with the item opened: a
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
          if (asked === latest.current) setOutcome({ state: "done", text, hits });
        })
        .catch((err: unknown) => {
          if (err instanceof SessionEndedError || asked !== latest.current) return;
          setOutcome({ state: "failed", sentence: failureText(err, "搜索失败。") });
        });
    }, SEARCH_PAUSE_MS);
    return () => window.clearTimeout(timer);
  }, [text, memberId]);

  function choose(hit: SearchHit) {
    setOpen(false);
    usePageStore.getState().openItem(pageOf[hit.opens], hit.member_id, hit.opens_id);
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === "Escape") {
      setOpen(false);
    } else if (event.key === "Enter" && outcome.state === "done" && outcome.hits.length > 0) {
      choose(outcome.hits[0]);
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
          placeholder="搜索档案、化验、用药"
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
          <Results outcome={outcome} wholeFamily={wholeFamily} onChoose={choose} />
        </div>
      )}
    </div>
  );
}

function Results(props: { outcome: Outcome; wholeFamily: boolean; onChoose: (hit: SearchHit) => void }) {
  const { outcome } = props;
  if (outcome.state === "idle") return <p className={styles.line}>正在搜索…</p>;
  if (outcome.state === "failed") {
    return (
      <p className={styles.failure} role="alert">
        {outcome.sentence}
      </p>
    );
  }
  if (outcome.hits.length === 0) return <p className={styles.line}>没有找到与“{outcome.text.trim()}”有关的内容</p>;
  return (
    <ul className={styles.hits}>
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
  );
}
