import { useCallback, useEffect, useState } from "react";
import { Undo2 } from "lucide-react";
import { failureText, reportFailure, runCommand, SessionEndedError } from "../../lib/api/run-command";
import { loadFamily } from "../../lib/family";
import { DAYS_KEPT, deletedItemWhat, deletedItemWhen } from "../../lib/deletedItems";
import type { DeletedItem } from "../../types";
import buttons from "../../components/buttons.module.css";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { sizeText } from "../../components/attachments/attachmentFiles";
import { SettingsCard } from "./SettingsCard";
import settingsStyles from "./SettingsPage.module.css";
import styles from "./DeletedItemsCard.module.css";

/**
 * "最近删除": the members, measurements, records and lab panels deleted in the last 30
 * days, as the core keeps them, each with 恢复 (puts it back as it was, then
 * loads the family again) and 永久删除 (asks first). A refusal from the core
 * ("无法恢复: …") shows in the error toast; the list is read again after each.
 * `onFilesChanged` is told when an item put back or discarded held files.
 */
export function DeletedItemsCard(props: { onFilesChanged?: () => void }) {
  const [items, setItems] = useState<DeletedItem[] | null>(null);
  const [listFailure, setListFailure] = useState("");
  const [doneLine, setDoneLine] = useState("");
  const [discarding, setDiscarding] = useState<DeletedItem | null>(null);

  const load = useCallback(async () => {
    try {
      setItems(await runCommand("list_deleted_items"));
      setListFailure("");
    } catch (err) {
      if (err instanceof SessionEndedError) return;
      setListFailure(failureText(err, "无法读取最近删除的内容。"));
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  async function putBack(item: DeletedItem) {
    setDoneLine("");
    try {
      await runCommand("restore_deleted_item", { id: item.id });
    } catch (err) {
      reportFailure(err, "未能恢复。");
      void load();
      return;
    }
    setDoneLine(`已恢复：${deletedItemWhat(item)}`);
    if (item.attachment_count > 0) props.onFilesChanged?.();
    void load();
    try {
      await loadFamily();
    } catch (err) {
      reportFailure(err, "已恢复，但未能重新载入家庭成员。");
    }
  }

  async function discard(item: DeletedItem) {
    setDiscarding(null);
    setDoneLine("");
    try {
      await runCommand("discard_deleted_item", { id: item.id });
    } catch (err) {
      reportFailure(err, "未能永久删除。");
      return;
    }
    setDoneLine(`已永久删除：${deletedItemWhat(item)}`);
    if (item.attachment_count > 0) props.onFilesChanged?.();
    void load();
  }

  return (
    <SettingsCard icon={Undo2} title="最近删除">
      <p className={settingsStyles.explain}>
        {`删除的成员、体征记录、健康档案和化验单在这里保留 ${DAYS_KEPT} 天，可原样恢复；之后自动永久删除。备份不包含这里的内容。`}
      </p>
      {listFailure && <p className={styles.failure}>{listFailure}</p>}
      {items !== null && items.length === 0 && <p className={styles.empty}>{`最近 ${DAYS_KEPT} 天内没有删除的内容`}</p>}
      {items !== null && items.length > 0 && (
        <ul className={styles.items} aria-label="最近删除">
          {items.map((item) => {
            const what = deletedItemWhat(item);
            return (
              <li key={item.id} className={styles.item}>
                <div className={styles.body}>
                  <span className={styles.what}>{what}</span>
                  <span className={styles.detail}>
                    {`${item.member_name} · 删除于 ${deletedItemWhen(item)} · 还剩 ${item.days_left} 天` +
                      (item.attachment_count > 0 ? ` · 含附件 ${item.attachment_count} 个（${sizeText(item.attachment_bytes)}）` : "")}
                  </span>
                </div>
                <div className={styles.actions}>
                  <button
                    type="button"
                    className={`${buttons.secondary} ${styles.action}`}
                    aria-label={`恢复 ${what}`}
                    onClick={() => void putBack(item)}
                  >
                    恢复
                  </button>
                  <button
                    type="button"
                    className={`${buttons.secondary} ${styles.action} ${styles.discard}`}
                    aria-label={`永久删除 ${what}`}
                    onClick={() => setDiscarding(item)}
                  >
                    永久删除
                  </button>
                </div>
              </li>
            );
          })}
        </ul>
      )}
      {doneLine && (
        <p role="status" className={settingsStyles.saved}>
          {doneLine}
        </p>
      )}
      {discarding && (
        <ConfirmDialog
          title="永久删除"
          message={`永久删除“${deletedItemWhat(discarding)}”？永久删除后无法恢复。`}
          confirmLabel="永久删除"
          onConfirm={() => discard(discarding)}
          onCancel={() => setDiscarding(null)}
        />
      )}
    </SettingsCard>
  );
}
