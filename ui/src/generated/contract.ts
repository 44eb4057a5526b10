// The contract between the page and the core, written by write_contract
// (src/contract) from the core's command table, record descriptions, word
// lists and error texts. Do not edit it: change the core and build. It is
// committed so the page builds and tests on its own; every build of the
// window writes it again before the page is built, and the
// contract_is_current test fails while the committed copy is stale.

export const genderValues = ["male", "female"] as const;
export type Gender = (typeof genderValues)[number];

export const relationshipValues = ["self", "spouse", "child", "parent", "other"] as const;
export type Relationship = (typeof relationshipValues)[number];

export const recordTypeValues = ["checkup", "allergy", "medication", "vaccine"] as const;
export type RecordType = (typeof recordTypeValues)[number];

export const measurementContextValues = ["", "fasting", "after_meal", "before_sleep", "other"] as const;
export type MeasurementContext = (typeof measurementContextValues)[number];

export const bloodTypeValues = ["", "A", "B", "AB", "O"] as const;
export type BloodType = (typeof bloodTypeValues)[number];

export const rhFactorValues = ["", "positive", "negative"] as const;
export type RhFactor = (typeof rhFactorValues)[number];

export const restoreModeValues = ["replace", "merge"] as const;
export type RestoreMode = (typeof restoreModeValues)[number];

export const safetyCopyReasonValues = ["wipe", "restore"] as const;
export type SafetyCopyReason = (typeof safetyCopyReasonValues)[number];

export const deletedKindValues = ["member", "vital", "record", "medication", "lab_panel"] as const;
export type DeletedKind = (typeof deletedKindValues)[number];

export const doseStatusValues = ["taken", "skipped"] as const;
export type DoseStatus = (typeof doseStatusValues)[number];

export const doseStateValues = ["taken", "late", "skipped", "missed", "pending"] as const;
export type DoseState = (typeof doseStateValues)[number];

export const labFlagValues = ["", "high", "low"] as const;
export type LabFlag = (typeof labFlagValues)[number];

export const searchHitKindValues = ["record", "lab_panel", "medication", "attachment"] as const;
export type SearchHitKind = (typeof searchHitKindValues)[number];

export const searchOpenKindValues = ["record", "lab_panel", "medication"] as const;
export type SearchOpenKind = (typeof searchOpenKindValues)[number];

export const dueStateValues = ["done", "due_soon", "overdue", "later"] as const;
export type DueState = (typeof dueStateValues)[number];

export const dueSourceValues = ["schedule", "recurring"] as const;
export type DueSource = (typeof dueSourceValues)[number];

export interface FamilyMember {
  id: string;
  name: string;
  gender: string;
  birth_date: string;
  relationship: string;
  is_default: boolean;
  created_at: string;
  blood_type?: BloodType;
  rh_factor?: RhFactor;
  chronic_conditions?: string;
  emergency_contact_name?: string;
  emergency_contact_relationship?: string;
  emergency_contact_phone?: string;
  updated_at?: string;
}

export interface VitalSign {
  id: string;
  member_id: string;
  date: string;
  height: number | null;
  weight: number | null;
  systolic: number | null;
  diastolic: number | null;
  heart_rate: number | null;
  blood_sugar: number | null;
  notes: string;
  created_at: string;
  temperature?: number | null;
  oxygen_saturation?: number | null;
  time?: string;
  context?: MeasurementContext;
  updated_at?: string;
}

export interface MedicalRecord {
  id: string;
  member_id: string;
  record_type: string;
  title: string;
  date: string;
  hospital: string;
  doctor: string;
  content: string;
  attachments: string;
  created_at: string;
  updated_at: string;
}

export interface Medication {
  id: string;
  member_id: string;
  name: string;
  dose: string;
  times: string[];
  every_days: number;
  weekdays: number[];
  as_needed: boolean;
  start_date: string;
  stop_date: string;
  stop_reason: string;
  reason: string;
  prescriber: string;
  notes: string;
  reminders: boolean;
  created_at: string;
  updated_at: string;
  source_record_id?: string;
}

export interface DoseRecord {
  id: string;
  medication_id: string;
  scheduled_at: string;
  status: DoseStatus;
  recorded_at: string;
  updated_at: string;
}

export interface DoseLogEntry {
  medication_id: string;
  scheduled_at: string;
  status: DoseState;
  recorded_at: string;
}

export interface LabResult {
  test: string;
  value: string;
  unit: string;
  range_text: string;
  flag: LabFlag;
}

export interface LabPanel {
  id: string;
  member_id: string;
  date: string;
  title: string;
  hospital: string;
  record_id: string;
  results: LabResult[];
  created_at: string;
  updated_at: string;
  attachments?: string;
}

export interface LabTestUnit {
  unit: string;
  amount: number | null;
  canonical_amount: number | null;
}

export interface AddedLabTest {
  id: string;
  name: string;
  abbreviation: string;
  group_name: string;
  unit: string;
  units: LabTestUnit[];
  range_text: string;
  created_at: string;
  updated_at: string;
}

export interface LabUnit {
  unit: string;
  amount: number | null;
  canonical_amount: number | null;
  basis: string;
}

export interface LabTest {
  key: string;
  abbreviation: string;
  name: string;
  group: string;
  unit: string;
  range_low: number | null;
  range_high: number | null;
  range_text: string;
  range_note: string;
  loinc: string;
  aliases: string[];
  qualitative: boolean;
  units: LabUnit[];
  added: boolean;
}

export interface LabTemplate {
  title: string;
  tests: string[];
}

export interface LabCatalogue {
  groups: string[];
  templates: LabTemplate[];
  tests: LabTest[];
  added_tests: AddedLabTest[];
}

export interface ParsedLabResult {
  line: string;
  test: string;
  value: string;
  unit: string;
  range_text: string;
  flag: LabFlag;
}

export interface AppSettings {
  auto_lock_minutes: number;
  default_member_id: string;
  lock_on_desktop_lock?: boolean;
  show_medicine_names?: boolean;
}

export interface HealthSummary {
  member_count: number;
  total_records: number;
  total_vitals: number;
  allergies_count: number;
  medications_count: number;
  latest_vitals: VitalSign | null;
  plans_count: number;
  current_plans_count: number;
}

export interface RecurringItem {
  id: string;
  member_id: string;
  title: string;
  every_months: number;
  in_month: number;
  start_date: string;
  created_at: string;
  updated_at: string;
}

export interface ScheduleOverride {
  id: string;
  member_id: string;
  item_key: string;
  not_applicable: boolean;
  due_date: string;
  updated_at: string;
}

export interface DueItem {
  member_id: string;
  key: string;
  title: string;
  due_date: string;
  state: DueState;
  source: DueSource;
  done_date: string;
  not_applicable: boolean;
  rescheduled: boolean;
  recurring_id: string;
}

export interface Attachment {
  id: string;
  owner_kind: string;
  owner_id: string;
  file_name: string;
  mime_type: string;
  size_bytes: number;
  sha256: string;
  added_at: string;
}

export interface AttachmentContent {
  id: string;
  file_name: string;
  mime_type: string;
  size_bytes: number;
  data: string;
}

export interface RenderedImage {
  mime_type: string;
  width: number;
  height: number;
  page_count: number;
  data: string;
}

export interface AttachmentUsage {
  file_count: number;
  total_bytes: number;
  deleted_file_count: number;
  deleted_bytes: number;
}

export interface BackupMemberPreview {
  id: string;
  name: string;
  vital_count: number;
  record_count: number;
  first_date: string;
  last_date: string;
  exists: boolean;
  vitals_not_here: number;
  records_not_here: number;
  lab_panel_count: number;
  lab_panels_not_here: number;
  attachment_count: number;
}

export interface BackupReplaceLoss {
  id: string;
  name: string;
  in_backup: boolean;
  vital_count: number;
  record_count: number;
  vitals_removed: number;
  records_removed: number;
  lab_panel_count: number;
  lab_panels_removed: number;
}

export interface BackupPreview {
  format_version: number;
  encrypted: boolean;
  member_count: number;
  vital_count: number;
  record_count: number;
  medication_count: number;
  dose_count: number;
  recurring_item_count: number;
  schedule_override_count: number;
  lab_panel_count: number;
  lab_test_count: number;
  lab_tests_not_here: number;
  attachment_count: number;
  existing_ids: number;
  members: BackupMemberPreview[];
  problems: string[];
  replace_removes: BackupReplaceLoss[];
}

export interface RestoreCounts {
  added: number;
  updated: number;
  kept: number;
  removed: number;
}

export interface RestoreResult {
  mode: RestoreMode;
  safety_copy: string;
  members: RestoreCounts;
  vital_signs: RestoreCounts;
  medical_records: RestoreCounts;
  medications: RestoreCounts;
  dose_log: RestoreCounts;
  recurring_items: RestoreCounts;
  schedule_overrides: RestoreCounts;
  lab_panels: RestoreCounts;
  lab_tests: RestoreCounts;
}

export interface SafetyCopy {
  file_name: string;
  taken_at: string;
  size_bytes: number;
  reason: SafetyCopyReason;
}

export interface DeletedItem {
  id: number;
  kind: DeletedKind;
  item_id: string;
  member_id: string;
  member_name: string;
  deleted_at: string;
  days_left: number;
  vital_count: number;
  record_count: number;
  vital: VitalSign | null;
  record: MedicalRecord | null;
  medication: Medication | null;
  lab_panel_count: number;
  lab_panel: LabPanel | null;
  attachment_count: number;
  attachment_bytes: number;
}

export interface ReminderStatus {
  starts_at_login: boolean;
  notification_service: boolean;
}

export interface SearchHit {
  kind: SearchHitKind;
  id: string;
  member_id: string;
  member_name: string;
  title: string;
  snippet: string;
  date: string;
  opens: SearchOpenKind;
  opens_id: string;
}

/** The fixed texts of the core's errors that the page recognises. */
export const errorTexts = {
  locked: "应用已锁定",
  noMasterPassword: "未设置主密码",
  wrongPassword: "密码错误",
  alreadySet: "主密码已设置",
  backupPasswordNeeded: "此备份已加密，请输入备份密码",
  backupPasswordWrong: "备份密码错误或文件已被改动",
  backupIncomplete: "备份文件有误: 文件不完整，可能未复制完。",
  backupIsPdf: "备份文件有误: 所选文件是 PDF 文档，不是 Mendora 的备份。",
  backupIsPicture: "备份文件有误: 所选文件是图片，不是 Mendora 的备份。",
  backupIsArchive: "备份文件有误: 所选文件是压缩包或 Office 文档，不是 Mendora 的备份。",
  backupIsDatabase: "备份文件有误: 所选文件是数据库文件（例如安全副本），不是 Mendora 的备份：安全副本请在“安全副本”中恢复。",
  backupNotJson: "备份文件有误: 所选文件不是 Mendora 的备份。",
} as const;

/** What a command without arguments takes. */
export type NoArgs = Record<string, never>;

/** Every command: the object of its arguments and the type of its answer. */
export interface Commands {
  check_has_master_password: { args: NoArgs; result: boolean };
  setup_master_password: { args: { password: string }; result: null };
  unlock: { args: { password: string }; result: null };
  lock: { args: NoArgs; result: null };
  change_master_password: { args: { oldPassword: string; newPassword: string }; result: null };
  create_member: { args: { member: FamilyMember }; result: null };
  get_all_members: { args: NoArgs; result: FamilyMember[] };
  update_member: { args: { member: FamilyMember }; result: null };
  delete_member: { args: { id: string }; result: number };
  create_vital: { args: { vital: VitalSign }; result: null };
  get_vitals: { args: { memberId: string }; result: VitalSign[] };
  update_vital: { args: { vital: VitalSign }; result: null };
  delete_vital: { args: { id: string }; result: number };
  create_record: { args: { record: MedicalRecord }; result: null };
  get_records: { args: { memberId: string; recordType: string }; result: MedicalRecord[] };
  update_record: { args: { record: MedicalRecord }; result: null };
  delete_record: { args: { id: string }; result: number };
  create_medication: { args: { medication: Medication }; result: null };
  update_medication: { args: { medication: Medication }; result: null };
  delete_medication: { args: { id: string }; result: number };
  get_medications: { args: { memberId: string }; result: Medication[] };
  record_dose: { args: { medicationId: string; scheduledAt: string; status: string }; result: null };
  get_dose_log: { args: { memberId: string; from: string; to: string }; result: DoseLogEntry[] };
  get_summary: { args: { memberId: string }; result: HealthSummary };
  get_due_items: { args: { memberId: string }; result: DueItem[] };
  get_recurring_items: { args: { memberId: string }; result: RecurringItem[] };
  create_recurring_item: { args: { item: RecurringItem }; result: null };
  update_recurring_item: { args: { item: RecurringItem }; result: null };
  delete_recurring_item: { args: { id: string }; result: null };
  set_schedule_override: { args: { memberId: string; itemKey: string; notApplicable: boolean; dueDate: string; updatedAt: string }; result: null };
  create_lab_panel: { args: { panel: LabPanel }; result: null };
  get_lab_panels: { args: { memberId: string }; result: LabPanel[] };
  update_lab_panel: { args: { panel: LabPanel }; result: null };
  delete_lab_panel: { args: { id: string }; result: number };
  get_lab_catalogue: { args: NoArgs; result: LabCatalogue };
  add_lab_test: { args: { test: AddedLabTest }; result: null };
  update_lab_test: { args: { test: AddedLabTest }; result: null };
  delete_lab_test: { args: { id: string }; result: boolean };
  parse_lab_text: { args: { text: string; title?: string }; result: ParsedLabResult[] };
  get_settings: { args: NoArgs; result: AppSettings };
  save_settings: { args: { settings: AppSettings }; result: null };
  export_data: { args: NoArgs; result: string };
  export_encrypted_backup: { args: { password: string }; result: string };
  wipe_all_data: { args: NoArgs; result: null };
  preview_backup: { args: { backup: string; password?: string }; result: BackupPreview };
  restore_backup: { args: { backup: string; mode: RestoreMode; password?: string; masterPassword?: string }; result: RestoreResult };
  add_attachment: { args: { recordId?: string; labPanelId?: string; fileName: string; mimeType: string; data: string }; result: string };
  get_attachment: { args: { id: string }; result: AttachmentContent };
  delete_attachment: { args: { id: string }; result: null };
  get_attachment_preview: { args: { id: string }; result: RenderedImage | null };
  get_attachment_page: { args: { id: string; page: number }; result: RenderedImage };
  list_attachments: { args: { recordId?: string; labPanelId?: string }; result: Attachment[] };
  get_attachment_usage: { args: NoArgs; result: AttachmentUsage };
  list_safety_copies: { args: NoArgs; result: SafetyCopy[] };
  read_safety_copy: { args: { fileName: string }; result: string };
  list_deleted_items: { args: NoArgs; result: DeletedItem[] };
  restore_deleted_item: { args: { id: number }; result: null };
  discard_deleted_item: { args: { id: number }; result: null };
  get_reminder_status: { args: NoArgs; result: ReminderStatus };
  set_background_reminders: { args: { enabled: boolean }; result: ReminderStatus };
  search: { args: { text: string; memberId: string }; result: SearchHit[] };
}
