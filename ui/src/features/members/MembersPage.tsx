import { useState } from "react";
import { Star } from "lucide-react";
import { reportFailure, runCommand } from "../../lib/api/run-command";
import { usePageStore } from "../../store/page-store";
import { newId, nowIso } from "../../lib/values";
import { DAYS_KEPT } from "../../lib/deletedItems";
import { chooseCurrentMember, loadFamily } from "../../lib/family";
import type { FamilyMember } from "../../types";
import { PageFrame } from "../../components/PageFrame";
import { ReportButtons } from "../../components/report/ReportButtons";
import { ActionRow } from "../../components/ActionRow";
import { PrimaryButton } from "../../components/PrimaryButton";
import { List, ListRow } from "../../components/ListRow";
import { EmptyLine } from "../../components/EmptyLine";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { useEditorDraft } from "../../components/useEditorDraft";
import { useDataList } from "../../components/useDataList";
import { avatarOf, relationshipLabel } from "../../lib/memberLabels";
import { MemberEditor, memberProblems } from "./MemberEditor";
import styles from "./MembersPage.module.css";

function blankMember(): FamilyMember {
  return {
    id: "",
    name: "",
    gender: "male",
    birth_date: "",
    relationship: "self",
    is_default: false,
    created_at: "",
  };
}

/** How many rows go with a deleted member, or that they could not be counted. */
type DoomedRows = { memberId: string; vitals: number; records: number; panels: number } | { memberId: string; failed: true };

/** The sentence of the delete question on what goes with the member `memberId`. */
function doomedRowsText(rows: DoomedRows | null, memberId: string): string {
  if (rows === null || rows.memberId !== memberId) return "正在统计将同时删除的记录…";
  if ("failed" in rows) return "未能统计将同时删除的记录数。";
  if (rows.panels > 0) return `将同时删除 ${rows.vitals} 条体征记录、${rows.records} 条健康档案和 ${rows.panels} 张化验单。`;
  return `将同时删除 ${rows.vitals} 条体征记录和 ${rows.records} 条健康档案。`;
}

/** A name as two members' names are compared: without surrounding space, full-width letters and digits as half-width. */
function comparableName(name: string): string {
  return name.trim().normalize("NFKC");
}

/**
 * Another member whose name is the draft's, when the draft's name is new
 * (an added member, or an edited one whose name changed); else undefined.
 */
function sameNameMember(draft: FamilyMember, members: readonly FamilyMember[]): FamilyMember | undefined {
  const name = comparableName(draft.name);
  const stored = members.find((m) => m.id === draft.id);
  if (stored && comparableName(stored.name) === name) return undefined;
  return members.find((m) => m.id !== draft.id && comparableName(m.name) === name);
}

/** Lists the family members; adds, edits and deletes them and chooses the default one. */
export function MembersPage() {
  const setCurrentMemberId = usePageStore((s) => s.setCurrentMemberId);
  const members = usePageStore((s) => s.members);
  const currentMemberId = usePageStore((s) => s.currentMemberId);
  const { draft, startAdding, startEditing, change, close } = useEditorDraft<FamilyMember>("member");
  const [showProblems, setShowProblems] = useState(false);
  const [doomed, setDoomed] = useState<FamilyMember | null>(null);
  // What goes with the member asked about, as the core counts it; null while it is being read.
  const [doomedRows, setDoomedRows] = useState<DoomedRows | null>(null);
  // The name of another member the draft's name repeats, while the page asks whether that is meant.
  const [askingSameName, setAskingSameName] = useState<string | null>(null);
  // The name the user has said to keep although another member has it: asked once.
  const [sameNameAccepted, setSameNameAccepted] = useState<string | null>(null);

  // The family lives in the store, which loadFamily fills: the page lists it from there.
  const list = useDataList<FamilyMember, "family">({
    query: "family",
    read: loadFamily,
    create: (member) => runCommand("create_member", { member }),
    update: (member) => runCommand("update_member", { member }),
    delete: (member) => runCommand("delete_member", { id: member.id }),
    failures: { read: "未能读取家庭成员。", save: "未能保存成员。", delete: "未能删除成员。" },
  });

  function open(start: () => void) {
    setShowProblems(false);
    setSameNameAccepted(null);
    start();
  }

  /** Saves the draft; `accepted` is a repeated name the user has said to keep. */
  async function save(accepted = sameNameAccepted) {
    if (!draft) return;
    if (Object.keys(memberProblems(draft.value)).length > 0) {
      setShowProblems(true);
      return;
    }
    const twin = sameNameMember(draft.value, members);
    if (twin && comparableName(draft.value.name) !== accepted) {
      setAskingSameName(twin.name);
      return;
    }
    const now = nowIso();
    const member: FamilyMember = draft.adding
      ? { ...draft.value, id: newId(), created_at: now, updated_at: now, is_default: members.length === 0 }
      : { ...draft.value, updated_at: now };
    if (!(await list.save(member, draft.adding))) return;
    if (draft.adding && member.is_default) setCurrentMemberId(member.id);
    close();
  }

  /** Asks before deleting `member`, saying how many of her rows go with her (counted by the core). */
  function ask(member: FamilyMember) {
    setDoomed(member);
    setDoomedRows(null);
    Promise.all([runCommand("get_summary", { memberId: member.id }), runCommand("get_lab_panels", { memberId: member.id })])
      .then(([summary, panels]) => ({ memberId: member.id, vitals: summary.total_vitals, records: summary.total_records, panels: panels.length }))
      .catch(() => ({ memberId: member.id, failed: true as const }))
      .then(setDoomedRows);
  }

  async function remove(member: FamilyMember) {
    setDoomed(null);
    if (!(await list.remove(member))) return;
    // The current member must exist: when it was deleted, the default member
    // (or the first one left, or none) takes its place.
    const store = usePageStore.getState();
    if (store.currentMemberId === member.id) {
      const rest = members.filter((m) => m.id !== member.id);
      store.setCurrentMemberId(chooseCurrentMember(rest)?.id ?? "");
    }
    await list.reload();
  }

  /**
   * Marks `target` as the only default member: clears the flag of every
   * other default member in list order, waiting for each answer, then sets
   * it on `target`. The first failure stops the sequence; what was done stays.
   */
  async function makeDefault(target: FamilyMember) {
    try {
      for (const member of members) {
        if (member.is_default && member.id !== target.id) {
          await runCommand("update_member", { member: { ...member, is_default: false } });
        }
      }
      await runCommand("update_member", { member: { ...target, is_default: true } });
    } catch (err) {
      reportFailure(err, "未能设为默认成员。");
      return;
    }
    setCurrentMemberId(target.id);
    await list.reload();
  }

  return (
    <PageFrame
      title="家庭成员"
      action={
        <ActionRow>
          <ReportButtons memberId={currentMemberId} />
          <PrimaryButton label="添加成员" onClick={() => open(() => startAdding(blankMember()))} />
        </ActionRow>
      }
    >
      {members.length === 0 ? (
        <EmptyLine text="请添加至少一位家庭成员" />
      ) : (
        <List>
          {members.map((member) => (
            <ListRow key={member.id} onEdit={() => open(() => startEditing(member))} onDelete={() => ask(member)}>
              <div className={styles.avatar} aria-hidden>
                {avatarOf(member.gender)}
              </div>
              <div className={styles.body}>
                <div className={styles.firstLine}>
                  <span className={styles.name}>{member.name}</span>
                  {member.is_default && <Star size={12} className={styles.star} aria-label="默认成员" />}
                  <span className={styles.relationship}>{relationshipLabel(member.relationship)}</span>
                </div>
                {member.birth_date !== "" && <div className={styles.birth}>出生：{member.birth_date}</div>}
              </div>
              {!member.is_default && (
                <button type="button" onClick={() => void makeDefault(member)} className={styles.makeDefault}>
                  设为默认
                </button>
              )}
            </ListRow>
          ))}
        </List>
      )}
      {draft && (
        <MemberEditor
          member={draft.value}
          adding={draft.adding}
          showProblems={showProblems}
          onChange={change}
          onCancel={close}
          onSave={() => void save()}
        />
      )}
      {draft && askingSameName !== null && (
        <ConfirmDialog
          title="同名成员"
          message={`已有同名成员“${askingSameName}”，仍要${draft.adding ? "添加" : "保存"}？`}
          confirmLabel={draft.adding ? "仍要添加" : "仍要保存"}
          onConfirm={() => {
            const accepted = comparableName(draft.value.name);
            setAskingSameName(null);
            setSameNameAccepted(accepted);
            return save(accepted);
          }}
          onCancel={() => setAskingSameName(null)}
        />
      )}
      {doomed && (
        <ConfirmDialog
          title="删除成员"
          message={`删除成员 ${doomed.name} 及其全部记录？${doomedRowsText(doomedRows, doomed.id)}删除后 ${DAYS_KEPT} 天内可在“设置 › 最近删除”中恢复。`}
          confirmLabel="删除"
          onConfirm={() => remove(doomed)}
          onCancel={() => setDoomed(null)}
        />
      )}
    </PageFrame>
  );
}
