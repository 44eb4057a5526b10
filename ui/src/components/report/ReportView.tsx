import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { ArrowLeft, FileDown, Printer } from "lucide-react";
import { runCommand } from "../../lib/api/run-command";
import type { LabCatalogue, LabPanel, MedicalRecord, VitalSign } from "../../types";
import { todayLocal } from "../../lib/dates";
import { daysBefore, type DoseLogEntry, type Medication } from "../../lib/medications";
import { EmergencyCard } from "./EmergencyCard";
import { SummarySheet } from "./SummarySheet";
import { pdfFileName, shellActions } from "../../lib/shellActions";
import { useFileOutcome } from "../../lib/useFileOutcome";
import { OpenFolderButton } from "../OpenFolderButton";
import type { Profile } from "./reportData";
import styles from "./Report.module.css";

export type ReportKind = "summary" | "card";

/** While a print view is open the body carries this class: printing then shows the sheet alone. */
const PRINTING_CLASS = "report-printing";

interface Loaded {
  member: Profile;
  records: MedicalRecord[];
  readings: VitalSign[];
  plans: Medication[];
  /** The doses of the longest period the summary offers. */
  doseLog: DoseLogEntry[];
  /** Null when the lab panels or their catalogue could not be read (the summary says so). */
  labs: { panels: LabPanel[]; catalogue: LabCatalogue } | null;
}

/** The member's lab panels with the catalogue, or null when either cannot be read. */
async function loadLabs(memberId: string): Promise<Loaded["labs"]> {
  try {
    const [panels, catalogue] = await Promise.all([runCommand("get_lab_panels", { memberId }), runCommand("get_lab_catalogue")]);
    return { panels, catalogue };
  } catch {
    return null;
  }
}

/** The longest period the summary offers, in days. */
const LONGEST_PERIOD = 365;

async function load(memberId: string, today: string): Promise<Loaded | null> {
  const [members, records, readings, plans, doseLog, labs] = await Promise.all([
    runCommand("get_all_members"),
    runCommand("get_records", { memberId, recordType: "" }),
    runCommand("get_vitals", { memberId }),
    runCommand("get_medications", { memberId }),
    runCommand("get_dose_log", { memberId, from: daysBefore(today, LONGEST_PERIOD - 1), to: today }),
    loadLabs(memberId),
  ]);
  const member = members.find((m) => m.id === memberId);
  return member ? { member, records, readings, plans, doseLog, labs } : null;
}

/** A row of toggle buttons, one pressed: the toolbar's choice of period or card size. */
function Choice<T>(props: { label: string; options: { value: T; text: string }[]; value: T; onChange: (value: T) => void }) {
  return (
    <div className={styles.choice} role="group" aria-label={props.label}>
      <span>{props.label}</span>
      {props.options.map((option) => (
        <button
          key={option.text}
          type="button"
          aria-pressed={option.value === props.value}
          className={option.value === props.value ? `${styles.toolButton} ${styles.pressed}` : styles.toolButton}
          onClick={() => props.onChange(option.value)}
        >
          {option.text}
        </button>
      ))}
    </div>
  );
}

/**
 * The print view of one member ("就诊摘要" or "紧急信息卡") over the whole
 * window: a toolbar to go back, choose the period or card size, print or
 * save as PDF, and below it the sheet as it will print.
 */
export function ReportView(props: { memberId: string; kind: ReportKind; onClose: () => void }) {
  const { memberId, kind, onClose } = props;
  const [loaded, setLoaded] = useState<Loaded | null | "failed">(null);
  const [days, setDays] = useState(30);
  const [wallet, setWallet] = useState(false);
  const { message, savedPath, expect, fail } = useFileOutcome();
  const [printMessage, setPrintMessage] = useState("");
  // Counts the prints done: WebKit's print path leaves the charts on screen blank, so each print has them drawn again.
  const [prints, setPrints] = useState(0);
  const printed = () => setPrints((n) => n + 1);
  const closeButton = useRef<HTMLButtonElement>(null);
  const today = todayLocal();

  useEffect(() => {
    let current = true;
    load(memberId, todayLocal())
      .then((answer) => current && setLoaded(answer ?? "failed"))
      .catch(() => current && setLoaded("failed"));
    return () => {
      current = false;
    };
  }, [memberId]);

  useEffect(() => {
    document.body.classList.add(PRINTING_CLASS);
    closeButton.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      document.body.classList.remove(PRINTING_CLASS);
      window.removeEventListener("keydown", onKey);
    };
  }, [onClose]);

  const title = kind === "summary" ? "就诊摘要" : "紧急信息卡";
  const shell = shellActions();
  const ready = loaded !== null && loaded !== "failed";

  async function print() {
    if (!shell) return setPrintMessage("此窗口不支持打印");
    setPrintMessage("");
    try {
      await shell.print();
    } catch (err) {
      setPrintMessage(`无法打印：${err instanceof Error ? err.message : String(err)}`);
    } finally {
      printed();
    }
  }

  async function savePdf() {
    if (!shell || !ready) return fail("此窗口不支持保存为 PDF");
    expect();
    try {
      await shell.savePdf(pdfFileName(title, loaded.member.name, today));
    } catch (err) {
      fail(`无法保存 PDF：${err instanceof Error ? err.message : String(err)}`);
    } finally {
      printed();
    }
  }

  return createPortal(
    <div className={styles.layer} role="dialog" aria-modal="true" aria-label={title}>
      <div className={styles.toolbar}>
        <button ref={closeButton} type="button" className={styles.toolButton} onClick={onClose}>
          <ArrowLeft size={14} />
          返回
        </button>
        <span className={styles.toolbarTitle}>{title}{ready ? ` · ${loaded.member.name}` : ""}</span>
        {kind === "summary" ? (
          <Choice
            label="体征统计"
            options={[
              { value: 30, text: "近 30 天" },
              { value: 90, text: "近 90 天" },
              { value: LONGEST_PERIOD, text: "近 365 天" },
            ]}
            value={days}
            onChange={setDays}
          />
        ) : (
          <Choice
            label="尺寸"
            options={[
              { value: false, text: "整页" },
              { value: true, text: "钱包卡片" },
            ]}
            value={wallet}
            onChange={setWallet}
          />
        )}
        <button type="button" className={styles.toolButton} disabled={!ready} onClick={() => void print()}>
          <Printer size={14} />
          打印
        </button>
        <button type="button" className={styles.toolPrimary} disabled={!ready} onClick={() => void savePdf()}>
          <FileDown size={14} />
          保存为 PDF
        </button>
        {(message || printMessage) && (
          <span className={styles.status}>
            <span role="status">{printMessage || message}</span>
            {!printMessage && <OpenFolderButton path={savedPath} />}
          </span>
        )}
      </div>
      <div className={styles.scroller}>
        {loaded === null && <p className={styles.paper}>正在载入…</p>}
        {loaded === "failed" && <p className={styles.paper}>无法载入该成员的资料</p>}
        {ready &&
          (kind === "summary" ? (
            <SummarySheet
              member={loaded.member}
              records={loaded.records}
              readings={loaded.readings}
              plans={loaded.plans}
              doseLog={loaded.doseLog}
              today={today}
              days={days}
              drawing={prints}
              labPanels={loaded.labs?.panels ?? null}
              labCatalogue={loaded.labs?.catalogue ?? null}
            />
          ) : (
            <EmergencyCard member={loaded.member} records={loaded.records} plans={loaded.plans} today={today} wallet={wallet} />
          ))}
      </div>
    </div>,
    document.body,
  );
}
